#pragma once

#include <optional>
#include <string>
#include <string_view>

// The command line read the way Linux programs read theirs: "--name=value" or "--name value",
// "-h", "-V", "-q" and "-v" for their long names, and "--" ending the options; what follows it,
// or any argument that is no option, is an operand.
class Arguments {
public:
    Arguments(int argc, char** argv) : argc_(argc), argv_(argv) {}

    // Steps to the next argument; false at the end.
    bool next();
    // The option's long name ("--frames"), or the operand itself.
    std::string_view name() const { return name_; }
    bool isOperand() const { return operand_; }
    // The option's value: the text after "=", else the next argument (nothing at the end).
    std::optional<std::string_view> value();
    // The option came as "--name=value" and nothing took the value: a flag given one.
    bool valueLeftOver() const { return inline_.has_value(); }

private:
    int argc_;
    char** argv_;
    int i_ = 0;
    bool optionsEnded_ = false;
    bool operand_ = false;
    std::string name_;
    std::optional<std::string_view> inline_;
};
