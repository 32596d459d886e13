#pragma once
// The programs' own messages in the user's language. The code holds them
// in English, each inside Tr("..."), where xgettext finds them; the
// Chinese ones are in po/zh_CN.po, which msgfmt compiles at build time and
// the build embeds in the program, so no installed catalog or generated
// system locale is needed, on Linux or on Windows. They are used when the
// user reads Chinese (platform/base/user_language.h), English otherwise; a
// message the catalog lacks stays English.
#include <initializer_list>
#include <string>
#include <string_view>

namespace marrowby::cli {

std::string Tr(std::string_view english);

// The pattern with {0}, {1}... replaced by the values in that order, so a
// translation may place them where its grammar wants them.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// Whether Tr gives Chinese (decided once, from the environment).
bool MessagesInChinese();

}  // namespace marrowby::cli
