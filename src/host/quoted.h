// Values quoted for a one-line error message.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace zarvo {

// text in double quotes for an error line, always printable ASCII: control
// bytes, bytes from 0x80 up, quotes and backslashes are written as \xNN, so
// that a value holding a newline or an escape sequence cannot split the line
// or act on the terminal, and a value longer than longest bytes is cut, with
// "..." after it.
inline std::string Quoted(std::string_view text, std::size_t longest = 40) {
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    if (text.size() > longest) quoted += "...";
    return quoted + "\"";
}

}  // namespace zarvo
