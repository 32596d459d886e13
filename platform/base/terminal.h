#pragma once
// Whether a standard stream is a terminal: a person reads it as it comes
// (progress lines), or refuses bytes not meant for one (a JPEG).
namespace marrowby::platform {

enum class StandardStream { Output, Error };

bool IsTerminal(StandardStream stream);

}  // namespace marrowby::platform
