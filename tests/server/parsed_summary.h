#pragma once
// What reading a request line gave, as one text that two readings can be compared by: the refusal's reason, or the
// op with its fields and each argument (a double to its bits, a text as the library's bytes).
#include "host/server/protocol.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace tvxltest {

inline std::string ParsedSummary(const tvserver::Parsed &P)
{
    const auto number = [](auto V) { return std::to_string(V); };
    std::string s = "id " + (P.Req.Id ? number(*P.Req.Id) : std::string("none"));
    if (!P.Ok)
        return s + " refused: " + P.Error.toStdString();
    s += " op " + number(int(P.Req.Kind)) + " control " + number(P.Req.Control) + " dispid " + number(P.Req.Dispid) +
         " kind " + number(P.Req.MemberKind) + " interactive " + number(P.Req.Interactive) + " window " +
         number(P.Req.ParentWindow);
    for (const tvserver::Value &v : P.Req.Args) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v.Double, sizeof bits);
        s += "; type " + number(v.Type) + (v.ByRef ? " byref " : " ") + number(v.Integer) + " " + number(bits);
        s += v.TextNull ? " null" : " [" + v.Bytes.toStdString() + "]";
        if (v.Bytes.size() != qsizetype(std::strlen(v.Bytes.constData())))
            s += " (not NUL-terminated)";
    }
    return s;
}

} // namespace tvxltest
