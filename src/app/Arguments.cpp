/*
 * One forward cursor over argv: next() sorts the argument at i_ into option or operand, and
 * value() may move i_ on by one, so a value it takes never comes back as an argument.
 */
#include "app/Arguments.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kShortNames = {{
    {"-h", "--help"},
    {"-V", "--version"},
    {"-q", "--quiet"},
    {"-v", "--verbose"},
}};

}  // namespace

bool Arguments::next() {
    inline_.reset();
    if (++i_ >= argc_) return false;
    const std::string_view arg = argv_[i_];
    // A lone "-" is shorter than two characters and so counts as an operand.
    operand_ = optionsEnded_ || arg.size() < 2 || arg[0] != '-';
    if (!operand_ && arg == "--") {
        optionsEnded_ = true;
        return next();
    }
    name_ = std::string(arg);
    if (operand_) return true;
    for (const auto& [shortName, longName] : kShortNames)
        if (arg == shortName) name_ = std::string(longName);
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
        name_ = std::string(arg.substr(0, eq));
        inline_ = arg.substr(eq + 1);
    }
    return true;
}

std::optional<std::string_view> Arguments::value() {
    // Handing the text over empties inline_, which turns valueLeftOver() false.
    if (inline_) return std::exchange(inline_, std::nullopt);
    if (i_ + 1 >= argc_) return std::nullopt;
    return std::string_view(argv_[++i_]);
}
