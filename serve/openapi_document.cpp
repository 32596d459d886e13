#include "serve/openapi_document.h"

#include <string>

namespace marrowby::serve {
namespace {

// Kept beside the code it describes; the version is filled in once.
constexpr std::string_view kDocument = R"json({
 "openapi": "3.0.3",
 "info": {
  "title": "marrowby-serve",
  "version": "@VERSION@",
  "description": "Victory cards over HTTP. The URL holds the whole request, so a link is the card: /card/{mode}/{name1}[/{name2}...]/{kills}.jpg?time=T gives the same bytes as marrowby-card --time T. Errors are JSON: {\"error\": message}; a refused request carries the card's own message."
 },
 "paths": {
  "/card/{mode}/{name1}/{kills}.jpg": {
   "get": {
    "summary": "The solo card as JPEG",
    "description": "Without time the answer is 302 to the same URL with time= the current second.",
    "operationId": "soloCardJpeg",
    "parameters": [
     {
      "$ref": "#/components/parameters/modeSolo"
     },
     {
      "$ref": "#/components/parameters/name1"
     },
     {
      "$ref": "#/components/parameters/kills"
     },
     {
      "$ref": "#/components/parameters/time"
     },
     {
      "$ref": "#/components/parameters/width"
     }
    ],
    "responses": {
     "200": {
      "$ref": "#/components/responses/CardImage"
     },
     "302": {
      "$ref": "#/components/responses/ToTheCurrentSecond"
     },
     "304": {
      "$ref": "#/components/responses/NotModified"
     },
     "400": {
      "$ref": "#/components/responses/Refused"
     },
     "404": {
      "$ref": "#/components/responses/Error"
     }
    }
   }
  },
  "/card/{mode}/{name1}/{kills}.json": {
   "get": {
    "summary": "The plan of the solo card",
    "description": "Without time the answer is 302 to the same URL with time= the current second.",
    "operationId": "soloCardJson",
    "parameters": [
     {
      "$ref": "#/components/parameters/modeSolo"
     },
     {
      "$ref": "#/components/parameters/name1"
     },
     {
      "$ref": "#/components/parameters/kills"
     },
     {
      "$ref": "#/components/parameters/time"
     }
    ],
    "responses": {
     "200": {
      "$ref": "#/components/responses/CardPlan"
     },
     "302": {
      "$ref": "#/components/responses/ToTheCurrentSecond"
     },
     "304": {
      "$ref": "#/components/responses/NotModified"
     },
     "400": {
      "$ref": "#/components/responses/Refused"
     },
     "404": {
      "$ref": "#/components/responses/Error"
     }
    }
   }
  },
  "/card/{mode}/{name1}/{name2}/{kills}.jpg": {
   "get": {
    "summary": "The duo card as JPEG",
    "description": "Without time the answer is 302 to the same URL with time= the current second.",
    "operationId": "duoCardJpeg",
    "parameters": [
     {
      "$ref": "#/components/parameters/modeDuo"
     },
     {
      "$ref": "#/components/parameters/name1"
     },
     {
      "$ref": "#/components/parameters/name2"
     },
     {
      "$ref": "#/components/parameters/kills"
     },
     {
      "$ref": "#/components/parameters/time"
     },
     {
      "$ref": "#/components/parameters/width"
     }
    ],
    "responses": {
     "200": {
      "$ref": "#/components/responses/CardImage"
     },
     "302": {
      "$ref": "#/components/responses/ToTheCurrentSecond"
     },
     "304": {
      "$ref": "#/components/responses/NotModified"
     },
     "400": {
      "$ref": "#/components/responses/Refused"
     },
     "404": {
      "$ref": "#/components/responses/Error"
     }
    }
   }
  },
  "/card/{mode}/{name1}/{name2}/{kills}.json": {
   "get": {
    "summary": "The plan of the duo card",
    "description": "Without time the answer is 302 to the same URL with time= the current second.",
    "operationId": "duoCardJson",
    "parameters": [
     {
      "$ref": "#/components/parameters/modeDuo"
     },
     {
      "$ref": "#/components/parameters/name1"
     },
     {
      "$ref": "#/components/parameters/name2"
     },
     {
      "$ref": "#/components/parameters/kills"
     },
     {
      "$ref": "#/components/parameters/time"
     }
    ],
    "responses": {
     "200": {
      "$ref": "#/components/responses/CardPlan"
     },
     "302": {
      "$ref": "#/components/responses/ToTheCurrentSecond"
     },
     "304": {
      "$ref": "#/components/responses/NotModified"
     },
     "400": {
      "$ref": "#/components/responses/Refused"
     },
     "404": {
      "$ref": "#/components/responses/Error"
     }
    }
   }
  },
  "/card/{mode}/{name1}/{name2}/{name3}/{name4}/{kills}.jpg": {
   "get": {
    "summary": "The squad card as JPEG",
    "description": "Without time the answer is 302 to the same URL with time= the current second.",
    "operationId": "squadCardJpeg",
    "parameters": [
     {
      "$ref": "#/components/parameters/modeSquad"
     },
     {
      "$ref": "#/components/parameters/name1"
     },
     {
      "$ref": "#/components/parameters/name2"
     },
     {
      "$ref": "#/components/parameters/name3"
     },
     {
      "$ref": "#/components/parameters/name4"
     },
     {
      "$ref": "#/components/parameters/kills"
     },
     {
      "$ref": "#/components/parameters/time"
     },
     {
      "$ref": "#/components/parameters/width"
     }
    ],
    "responses": {
     "200": {
      "$ref": "#/components/responses/CardImage"
     },
     "302": {
      "$ref": "#/components/responses/ToTheCurrentSecond"
     },
     "304": {
      "$ref": "#/components/responses/NotModified"
     },
     "400": {
      "$ref": "#/components/responses/Refused"
     },
     "404": {
      "$ref": "#/components/responses/Error"
     }
    }
   }
  },
  "/card/{mode}/{name1}/{name2}/{name3}/{name4}/{kills}.json": {
   "get": {
    "summary": "The plan of the squad card",
    "description": "Without time the answer is 302 to the same URL with time= the current second.",
    "operationId": "squadCardJson",
    "parameters": [
     {
      "$ref": "#/components/parameters/modeSquad"
     },
     {
      "$ref": "#/components/parameters/name1"
     },
     {
      "$ref": "#/components/parameters/name2"
     },
     {
      "$ref": "#/components/parameters/name3"
     },
     {
      "$ref": "#/components/parameters/name4"
     },
     {
      "$ref": "#/components/parameters/kills"
     },
     {
      "$ref": "#/components/parameters/time"
     }
    ],
    "responses": {
     "200": {
      "$ref": "#/components/responses/CardPlan"
     },
     "302": {
      "$ref": "#/components/responses/ToTheCurrentSecond"
     },
     "304": {
      "$ref": "#/components/responses/NotModified"
     },
     "400": {
      "$ref": "#/components/responses/Refused"
     },
     "404": {
      "$ref": "#/components/responses/Error"
     }
    }
   }
  },
  "/openapi.json": {
   "get": {
    "summary": "This document",
    "operationId": "openApi",
    "responses": {
     "200": {
      "description": "OpenAPI 3.0",
      "content": {
       "application/json": {}
      }
     }
    }
   }
  },
  "/healthz": {
   "get": {
    "summary": "Whether the service answers",
    "operationId": "health",
    "responses": {
     "200": {
      "description": "Up",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "status": {
           "type": "string",
           "enum": [
            "ok"
           ]
          }
         }
        }
       }
      }
     }
    }
   }
  },
  "/metrics": {
   "get": {
    "summary": "Counters in the Prometheus text format",
    "operationId": "metrics",
    "responses": {
     "200": {
      "description": "requests by status, latency histogram, cards made, worker restarts",
      "content": {
       "text/plain": {}
      }
     }
    }
   }
  },
  "/": {
   "get": {
    "summary": "The web page",
    "operationId": "page",
    "responses": {
     "200": {
      "description": "HTML",
      "content": {
       "text/html": {}
      }
     }
    }
   }
  }
 },
 "components": {
  "parameters": {
   "modeSolo": {
    "name": "mode",
    "in": "path",
    "required": true,
    "description": "The match mode: one name.",
    "schema": {
     "type": "string",
     "enum": [
      "solo",
      "单排"
     ]
    }
   },
   "modeDuo": {
    "name": "mode",
    "in": "path",
    "required": true,
    "description": "The match mode: two names.",
    "schema": {
     "type": "string",
     "enum": [
      "duo",
      "双排"
     ]
    }
   },
   "modeSquad": {
    "name": "mode",
    "in": "path",
    "required": true,
    "description": "The match mode: four names.",
    "schema": {
     "type": "string",
     "enum": [
      "squad",
      "四排"
     ]
    }
   },
   "name1": {
    "name": "name1",
    "in": "path",
    "required": true,
    "description": "The first name, percent-encoded UTF-8 ('/' as %2F); at most 13 UTF-16 units. May be empty.",
    "schema": {
     "type": "string"
    }
   },
   "name2": {
    "name": "name2",
    "in": "path",
    "required": true,
    "description": "The second name; at most 64 UTF-16 units.",
    "schema": {
     "type": "string"
    }
   },
   "name3": {
    "name": "name3",
    "in": "path",
    "required": true,
    "description": "The third name on the card; at most 64 UTF-16 units.",
    "schema": {
     "type": "string"
    }
   },
   "name4": {
    "name": "name4",
    "in": "path",
    "required": true,
    "description": "The fourth name on the card; at most 64 UTF-16 units.",
    "schema": {
     "type": "string"
    }
   },
   "kills": {
    "name": "kills",
    "in": "path",
    "required": true,
    "description": "The kill count exactly as typed, drawn as it is; its leading number must be 1 to 99 or negative (5x and -3 pass). At most 64 UTF-16 units.",
    "schema": {
     "type": "string"
    }
   },
   "time": {
    "name": "time",
    "in": "query",
    "required": false,
    "description": "The second the figures and the template are drawn from, as marrowby-card --time; the same second gives the same card.",
    "schema": {
     "type": "integer",
     "format": "int64"
    }
   },
   "width": {
    "name": "width",
    "in": "query",
    "required": false,
    "description": "A scaled copy this many pixels wide (16:9), JPEG at quality 85.",
    "schema": {
     "type": "integer",
     "minimum": 64,
     "maximum": 1920
    }
   }
  },
  "headers": {
   "ETag": {
    "description": "Strong entity tag; send it back in If-None-Match for a 304.",
    "schema": {
     "type": "string"
    }
   },
   "CacheControl": {
    "description": "public, max-age=31536000, immutable",
    "schema": {
     "type": "string"
    }
   }
  },
  "schemas": {
   "Error": {
    "type": "object",
    "required": [
     "error"
    ],
    "properties": {
     "error": {
      "type": "string"
     }
    }
   },
   "Plan": {
    "type": "object",
    "properties": {
     "mode": {
      "type": "string",
      "enum": [
       "solo",
       "duo",
       "squad"
      ]
     },
     "names": {
      "type": "array",
      "items": {
       "type": "string"
      }
     },
     "kills": {
      "type": "string"
     },
     "template": {
      "type": "integer",
      "minimum": 144,
      "maximum": 148
     },
     "kill_score": {
      "type": "integer",
      "minimum": 20,
      "maximum": 80
     },
     "rank_score": {
      "type": "integer",
      "minimum": 100,
      "maximum": 200
     },
     "health_score": {
      "type": "integer",
      "minimum": 80,
      "maximum": 120
     },
     "reward": {
      "type": "integer",
      "minimum": 200,
      "maximum": 400
     },
     "time": {
      "type": "integer",
      "format": "int64"
     },
     "image": {
      "type": "string",
      "description": "The card's URL, relative to the service"
     },
     "file_name": {
      "type": "string"
     }
    }
   }
  },
  "responses": {
   "Refused": {
    "description": "The card refuses the request (its own message), or the URL cannot be read.",
    "content": {
     "application/json": {
      "schema": {
       "$ref": "#/components/schemas/Error"
      }
     }
    }
   },
   "Error": {
    "description": "Not a card's path.",
    "content": {
     "application/json": {
      "schema": {
       "$ref": "#/components/schemas/Error"
      }
     }
    }
   },
   "CardImage": {
    "description": "The card: 1920x1080 at quality 100, or with width= a scaled copy at quality 85. Immutable.",
    "headers": {
     "ETag": {
      "$ref": "#/components/headers/ETag"
     },
     "Cache-Control": {
      "$ref": "#/components/headers/CacheControl"
     },
     "Content-Disposition": {
      "description": "inline, with the name NAME_KILLS.jpg the card is proposed under",
      "schema": {
       "type": "string"
      }
     }
    },
    "content": {
     "image/jpeg": {
      "schema": {
       "type": "string",
       "format": "binary"
      }
     }
    }
   },
   "ToTheCurrentSecond": {
    "description": "Redirect to the same URL with time= the current second.",
    "headers": {
     "Location": {
      "schema": {
       "type": "string"
      }
     }
    }
   },
   "NotModified": {
    "description": "Not modified (If-None-Match matched the ETag)."
   },
   "CardPlan": {
    "description": "The card's plan. Immutable.",
    "headers": {
     "ETag": {
      "$ref": "#/components/headers/ETag"
     },
     "Cache-Control": {
      "$ref": "#/components/headers/CacheControl"
     }
    },
    "content": {
     "application/json": {
      "schema": {
       "$ref": "#/components/schemas/Plan"
      }
     }
    }
   }
  }
 }
}
)json";

}  // namespace

std::string_view OpenApiDocument() {
  static const std::string document = [] {
    std::string text(kDocument);
    const std::string_view marker = "@VERSION@";
    text.replace(text.find(marker), marker.size(), MARROWBY_VERSION);
    return text;
  }();
  return document;
}

}  // namespace marrowby::serve
