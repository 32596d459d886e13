/*
 * Turns marrowby-card's arguments into a CardCommandLine and builds the texts the program prints
 * about them. ParseCardCommandLine walks the arguments once, keeping batch options apart from
 * request options. It then checks how they combine and, for a single card, hands mode, names, kill
 * text and time to BuildCardRequest, turning its refusal into a failure that names the option.
 * RequestRefusal and TextFitNote map a CardField back to the option that supplied it, indexing
 * names by the field's offset from Name1. CardUsage assembles the help text from translated
 * pieces.
 */
#include "programs/marrowby-card/card_command_line.h"

#include <cstdio>

#include "card/card_file_name.h"
#include "card/card_request_builder.h"
#include "cli/program.h"
#include "cli/translation.h"
#include "platform/base/utf.h"

namespace marrowby {
namespace {

// The extension of another picture format, lower-cased, with its dot; empty
// for a name that ends in none of them (.jpg, no extension, any other).
std::string OtherPictureExtension(std::string_view file) {
  // A dot only starts an extension when no '/' follows it: "photo" and "out.d/card" have none, so
  // nothing is refused for them.
  const auto dot = file.rfind('.');
  if (dot == std::string_view::npos || file.find('/', dot) != std::string_view::npos) return {};
  std::string extension(file.substr(dot));
  // Only ASCII letters are lowered, so ".PNG" matches ".png" while other UTF-8 bytes stay as they
  // are.
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  // Neither .jpg nor .jpeg is listed, so those names, like any extension not listed, give an empty
  // result and are accepted.
  static constexpr std::string_view kOthers[] = {
      ".png", ".webp", ".gif",  ".bmp", ".dib", ".tif", ".tiff", ".avif", ".heic", ".heif",
      ".jxl", ".jp2",  ".j2k",  ".ico", ".tga", ".ppm", ".pgm",  ".pnm",  ".pbm",  ".svg",
      ".pcx", ".exr",  ".qoi"};
  for (const std::string_view other : kOthers) {
    if (extension == other) return extension;
  }
  return {};
}

platform::Failure Fail(std::string message) { return {std::move(message)}; }

using cli::Fill;
using cli::Tr;

const char* Ordinal(std::size_t n) {
  static const char* const kOrdinals[] = {"first", "second", "third", "fourth"};
  // n counts from 0: 0 gives "first", 3 "fourth", 4 or more "next".
  return n < 4 ? kOrdinals[n] : "next";
}

}  // namespace

platform::Result<CardCommandLine> ParseCardCommandLine(std::span<const std::string_view> args) {
  CardCommandLine o;
  // Needed because an empty o.kills cannot tell "--kills=" from no --kills at all.
  bool haveKills = false;
  // The default mode is kept as its spelling, so BuildCardRequest checks it the same way as a
  // typed --mode.
  std::string_view mode = CardModeName(CardMode::Solo);
  std::optional<std::string_view> time;
  std::optional<std::string> requestOption;  // the first option a batch file replaces

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // These flags take no value and are matched before SplitOption, so they never reach the
    // known-option test.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    // Both "--opt value" and "--opt=value".
    const cli::OptionWord option = cli::SplitOption(arg);
    const std::string_view name = option.name;
    // Batch options are stored without counting as request options, so they may be combined with
    // --batch.
    const bool batchOption = name == "--batch" || name == "--output-dir" || name == "--jobs" ||
                             name == "--encoding";
    // --quality is neither kind: it is left out of requestOption below, so it is accepted both
    // with and without --batch.
    const bool known = batchOption || name == "--mode" || name == "--name" || name == "--kills" ||
                       name == "--output" || name == "--time" || name == "--quality";
    // The whole argument is quoted, so "--colour=red" is shown with its value, not only its name.
    if (!known) return Fail(Fill(Tr("unknown option {0}"), {cli::Quoted(arg)}));
    const std::optional<std::string_view> value = cli::OptionValue(option, args, i);
    // Only an absent value fails here; an empty one, as in "--name=", is judged by each option
    // below.
    if (!value) return Fail(Fill(Tr("option {0} needs a value"), {name}));
    if (batchOption) {
      if (name == "--jobs") {
        int jobs = 0;
        // Values that parse but fall outside 1..kMaxBatchJobs, such as 0 or 257, are refused with
        // the same message.
        if (!cli::ParseWholeNumber(*value, jobs) || jobs < 1 || jobs > kMaxBatchJobs) {
          return Fail(Fill(Tr("--jobs must be a whole number from 1 to {0}, not {1}"),
                           {std::to_string(kMaxBatchJobs), cli::Quoted(*value)}));
        }
        o.jobs = jobs;
      } else if (name == "--encoding") {
        const std::optional<BatchEncoding> encoding = BatchEncodingNamed(*value);
        if (!encoding) {
          return Fail(Fill(Tr("--encoding must be utf-8 or gb18030 (gbk), not {0}"),
                           {cli::Quoted(*value)}));
        }
        o.encoding = *encoding;
      } else if (value->empty()) {
        return Fail(Fill(name == "--batch" ? Tr("{0} needs a file name or -")
                                           : Tr("{0} needs a folder name"),
                         {name}));
      } else {
        (name == "--batch" ? o.batch : o.outputDir) = std::string(*value);
      }
      // Skips the request-option bookkeeping, so batch options never make --batch conflict.
      continue;
    }
    // Only the first request option is kept: with "--name a --kills 3 --batch f" the error names
    // --name.
    if (!requestOption && name != "--quality") requestOption = std::string(name);

    if (name == "--mode") {
      // Kept as text and checked only by BuildCardRequest after every option is read; a later
      // --mode replaces an earlier one.
      mode = *value;
    } else if (name == "--name") {
      // A fifth --name is refused at once.
      if (o.names.size() == 4) return Fail(Tr("at most four --name options"));
      o.names.emplace_back(*value);
    } else if (name == "--kills") {
      // A repeated --kills replaces the earlier value, as do repeated --output, --time and
      // --quality.
      o.kills = std::string(*value);
      haveKills = true;
    } else if (name == "--output") {
      // "-" passes this check and stands for standard output.
      if (value->empty()) return Fail(Tr("--output needs a file name or -"));
      // The card is always a JPEG: a .png name would hold JPEG bytes.
      if (const std::string other = OtherPictureExtension(*value); !other.empty()) {
        // The extension is reported lower-cased: "card.PNG" is named as ending in .png.
        return Fail(Fill(Tr("--output {0} ends in {1}, but the card is a JPEG; give a name "
                            "ending in .jpg"),
                         {cli::Quoted(*value), other}));
      }
      o.output = std::string(*value);
    } else if (name == "--time") {
      // Kept as text; BuildCardRequest parses it and gives back built.time.
      time = *value;
    } else if (name == "--quality") {
      int quality = 0;
      if (!cli::ParseWholeNumber(*value, quality) || quality < 0 || quality > 100) {
        return Fail(Fill(Tr("--quality must be a whole number from 0 to 100, not {0}"),
                         {cli::Quoted(*value)}));
      }
      o.quality = quality;
    }
  }

  // With --help or --version this block is skipped and the return below is reached, so those flags
  // bypass every combination check.
  if (o.batch && !o.help && !o.version) {
    if (requestOption) {
      return Fail(Fill(Tr("{0} cannot be given with --batch: the batch file holds the requests"),
                       {*requestOption}));
    }
    // A batch result leaves request, mode and time at their defaults.
    return o;
  }
  // --quality is absent from this test since it is valid without --batch. The message names --jobs
  // first, then --output-dir, then --encoding, whatever order they were given in.
  if (!o.help && !o.version && (o.outputDir || o.jobs || o.encoding != BatchEncoding::Detect)) {
    return Fail(Fill(Tr("{0} goes with --batch"),
                     {o.jobs ? "--jobs" : o.outputDir ? "--output-dir" : "--encoding"}));
  }
  // Returning here means a missing --kills never stops --help or --version.
  if (o.help || o.version) return o;
  // The views refer into o.names, which lives until this function returns.
  std::vector<std::string_view> names(o.names.begin(), o.names.end());
  // An unset --kills passes an empty text, and time may be empty.
  const BuiltCardRequest built = BuildCardRequest({mode, std::move(names), o.kills, time});
  if (!built.check.ok()) {
    const bool badMode = built.check.field == CardField::Mode;
    // The refusal names --mode when the mode field failed and --time for any other field, followed
    // by the value as typed.
    return Fail(CardRequestRefusal(built.check, badMode ? "--mode" : "--time") + ", not " +
                cli::Quoted(badMode ? mode : *time));
  }
  // Checked after BuildCardRequest, so a bad --mode or --time is reported even when --kills is
  // missing.
  if (!haveKills) return Fail(Tr("--kills is required"));
  o.request = built.request;
  // The mode and time that BuildCardRequest resolved from text replace the defaults, so later code
  // reads them parsed.
  o.mode = built.request.mode;
  o.time = built.time;
  return o;
}

std::string RequestRefusal(const CardCommandLine& options, const CardRequestCheck& check) {
  // Only a control character gets the option named; every other refusal passes an empty subject.
  if (check.error != CardRequestError::ControlCharacter) return CardRequestRefusal(check, {});
  const bool kills = check.field == CardField::Kills;
  // Offset of the field from Name1: Name2 gives 1, that is "the second --name" and
  // options.names[1]. It is used only for a name field, which must have its entry in
  // options.names.
  const std::size_t n = std::size_t(check.field) - std::size_t(CardField::Name1);
  const std::string option = kills ? "--kills" : std::string("the ") + Ordinal(n) + " --name";
  const std::string& value = kills ? options.kills : options.names[n];
  // Example: a line break in the second name gives "the value of the second --name, 'a\x0Ab'," as
  // the subject of the refusal.
  return CardRequestRefusal(check, "the value of " + option + ", " + cli::Quoted(value) + ",");
}

std::string TextFitNote(const CardCommandLine& options, const CardFieldFit& fit) {
  const bool kills = fit.field == CardField::Kills;
  // Same mapping as in RequestRefusal: the name index is the field's offset from Name1.
  const std::size_t n = std::size_t(fit.field) - std::size_t(CardField::Name1);
  const std::string option = kills ? "--kills" : std::string("the ") + Ordinal(n) + " --name";
  const std::string& value = kills ? options.kills : options.names[n];
  // Clipped gets the "cut at the edge" sentence; any other fit gets the "drawn condensed" one.
  return cli::Fill(fit.fit == CardTextFit::Clipped
                       ? cli::Tr("{0} {1} is too wide for its place on the card even condensed "
                                 "to half: it is cut at the edge")
                       : cli::Tr("{0} {1} is too wide for its place on the card: it is drawn "
                                 "condensed"),
                   {option, cli::Quoted(value)});
}

std::string CardUsage(std::string_view program) {
  // {0} is the program name, {1} the spellings of the mode table and {2} the dialog's label for
  // the third name.
  std::string usage = cli::Fill(cli::Tr(
      "Usage: {0} [OPTION]... --kills TEXT\n"
      "  or:  {0} --batch FILE [--output-dir DIR] [--jobs N] [--encoding E] [--quality N]\n"
      "Paints a victory card and saves it as a 1920x1080 JPEG; with --batch, a card\n"
      "for every row of a CSV or JSON Lines file.\n"
      "\n"
      "Options:\n"
      "  --mode MODE      {1}\n"
      "                   (default: solo)\n"
      "  --name NAME      a player name, in card order; up to four (solo draws the\n"
      "                   first, duo the first two, squad all four; the third is the\n"
      "                   dialog's field labelled {2}; standard error names the\n"
      "                   ones the mode does not draw). The first name may have at\n"
      "                   most 13 UTF-16 units (a character beyond U+FFFF counts 2);\n"
      "                   the others have no limit. A name too wide for its place\n"
      "                   on the card is drawn condensed (down to half its width).\n"
      "  --kills TEXT     the kill count, drawn exactly as typed. The card reads the\n"
      "                   number it starts with (after spaces and one + or -; digits\n"
      "                   of any script count) and ignores the rest: that number must\n"
      "                   not be 0 or missing and must be below 100. So -3, 007, 5x\n"
      "                   and 1e3 are accepted; 0, abc and 100 are not.\n"
      "                   The names the mode draws and the kill count are single\n"
      "                   lines: a line break, tab or other control character in\n"
      "                   one is a usage error.\n"
      "  --output FILE    where to save; - writes the JPEG to standard output (never\n"
      "                   to a terminal). The card is a JPEG whatever the name, so\n"
      "                   a name ending in another picture format's extension\n"
      "                   (.png, .webp, .gif, .bmp, .tif...) is refused. Default:\n"
      "                   NAME_KILLS.jpg in the current folder from the first name\n"
      "                   and the kill text, with '/', control characters and a\n"
      "                   leading '.' or '-' turned into '_', cut at a character to\n"
      "                   fit 255 bytes.\n"
      "  --time SECONDS   the clock reading the figures and the template are drawn\n"
      "                   from (default: now); the same second gives the same card\n"
      "  --quality N      JPEG quality 0..100 (default 100)\n"
      "  --batch FILE     make a card for every row of FILE (- reads standard\n"
      "                   input), CSV or JSON Lines: see Batch below\n"
      "  --output-dir DIR\n"
      "                   the folder a batch's cards go into, which must exist\n"
      "                   (default: the current folder)\n"
      "  --jobs N         worker processes making a batch's cards, 1 to 256\n"
      "                   (default: one per core)\n"
      "  --encoding E     read the batch file as utf-8 or gb18030 (gbk), whatever\n"
      "                   it looks like (default: see Batch below)\n"
      "  --help           show this help and exit\n"
      "  --version        show the version and exit\n"
      "\n"
      "Arguments must be valid UTF-8.\n"
      "\n"
      "Once saved, one line goes to standard output (to standard error with\n"
      "--output -):\n"
      "  FILE template=ID kill_score=N rank_score=N health_score=N reward=N\n"
      "the file written, the template picture (144 to 148) and the four figures\n"
      "invented for the card: kill score 20..80, rank score 100..200, health score\n"
      "80..120 and their sum, the reward. A name or kill text too wide for its\n"
      "place is named on standard error, drawn condensed or, wider than half its\n"
      "width still, cut at the edge; the card is saved all the same (exit 0).\n"
      "\n"
      "A request the card's rules reject gets one of three messages, as the dialog\n"
      "shows them: the first name is too long; the kill count is missing (or 0);\n"
      "the kill count is 100 or more.\n"
      "\n"),
      {program, CardModeSpellings(), "游戏ID4"});
  // Arguments follow placeholder order: {3} is the label of the third name and {4} that of the
  // fourth, matching {2} in the part above.
  usage += cli::Fill(cli::Tr(
      "Batch:\n"
      "  FILE is CSV as spreadsheets export it (RFC 4180: quoted fields, CRLF or LF\n"
      "  lines) or JSON Lines, told apart by content. It may be UTF-8 (with or\n"
      "  without a byte-order mark), UTF-16 with a byte-order mark, or GB18030\n"
      "  (GBK), which is taken when the bytes are not UTF-8, or are UTF-8 only by\n"
      "  accident (letters of unrelated scripts where GB18030 reads Chinese);\n"
      "  standard error says so, and --encoding utf-8 reads such a file as UTF-8.\n"
      "  A CSV header row names the columns, in any order: mode, name1, kills,\n"
      "  and optionally name2, name3, name4 (card order, as --name), time and\n"
      "  output; or the dialog's labels {0}, {1}, {2}, {3} (the third\n"
      "  name), {4} (the fourth), {5} (or {6}), {7} and {8}. Fields\n"
      "  are separated by commas, tabs or semicolons, whichever the header row\n"
      "  holds, or by the character a first line sep=X names. A JSON line is an\n"
      "  object such as\n"
      "    {\"mode\": \"duo\", \"names\": [\"Tavi\", \"Rook\"], \"kills\": 12}\n"
      "  with \"time\" and \"output\" optional. A row without a time takes the\n"
      "  clock reading at the start of the batch.\n"
      "\n"
      "  Each row goes through the card's rules and gets their message when\n"
      "  refused; a refused or unwritable row does not stop the others. A card is\n"
      "  saved in the output folder as NAME_KILLS.jpg (as above), or under the\n"
      "  row's output, which must be a plain file name ending in .jpg or .jpeg:\n"
      "  no '/', no control character, no leading '.'. A name that an earlier row\n"
      "  of the batch took gets _2, _3... before its extension, so no card of a\n"
      "  batch replaces another.\n"
      "\n"
      "  Standard output gets one JSON line per row, in the file's order:\n"
      "    {\"row\":1,\"line\":2,\"file\":\"Tavi_12.jpg\",\"template\":146,\n"
      "     \"kill_score\":61,\"rank_score\":185,\"health_score\":100,\"reward\":346}\n"
      "  and \"condensed\" or \"clipped\" with the fields (name1..name4, kills)\n"
      "  drawn so (see above) when there are any,\n"
      "  or {\"row\":2,\"line\":3,\"error\":\"...\"}; each failed row is named on\n"
      "  standard error too, under a progress line when that is a terminal.\n"
      "  Ctrl-C stops handing out rows: the cards being made are finished, no\n"
      "  partial file is left, the rows not made are listed (error \"not made:\n"
      "  interrupted\"), and the program then ends by the signal. A new card is not\n"
      "  flushed to disk one by one, which would cost more than making it (a crash\n"
      "  soon after may leave it empty: run the batch again); a card that replaces\n"
      "  a file is.\n"
      "\n"),
      {"模式", "游戏ID", "游戏ID2", "游戏ID4", "游戏ID3", "游戏击杀数", "击杀数", "时间", "文件"});
  // The shared section on output files comes between Batch and the exit statuses, followed by a
  // blank line.
  usage += cli::OutputFilesHelp();
  usage += '\n';
  // The single-card numbers match the constants main's Run returns: 0 saved, 1 summary lost, 3
  // rejected, 4 not made.
  usage += cli::Tr(
      "Exit status:\n"
      "  0  saved\n"
      "  1  the card was saved, but the line about it could not be written\n"
      "  2  usage error\n"
      "  3  request rejected by the card's rules (the message on standard error)\n"
      "  4  card not made or not written (which file, and why)\n"
      "With --batch:\n"
      "  0  every row made its card\n"
      "  1  some rows failed (each named)\n"
      "  2  usage error, or the batch file cannot be read or its header is wrong\n"
      "  4  no card was made (also when the file holds no rows)\n");
  return usage;
}

std::vector<std::string> UndrawnNames(const CardCommandLine& options) {
  // options.mode is the one BuildCardRequest resolved; after a batch, --help or --version parse it
  // stays Solo.
  const std::size_t drawn = NamesDrawn(options.mode);
  // Example: duo with names a, b and c gives {"c"}; two names or fewer give nothing.
  if (options.names.size() <= drawn) return {};
  return {options.names.begin() + std::ptrdiff_t(drawn), options.names.end()};
}

std::string DefaultCardFileName(const CardCommandLine& options) {
  // Reads the built request, so it is meaningful only after a single-card parse.
  return CardFileName(options.request.playerNames[0], options.request.killText);
}

}  // namespace marrowby
