#pragma once
// The snapshot tool answers to two names: cheque12-check, the one a person checking a
// cheque looks for, and cheque12-snapshot. It calls itself, in its messages and its
// usage, by the name it was called by.
#include <string>

inline const char* const kToolNames[] = {"cheque12-snapshot", "cheque12-check"};
inline std::string programName = kToolNames[0];

// argv[0]'s base name without ".exe", where it is one of the two; else cheque12-snapshot.
inline std::string nameCalledBy(const char* argv0) {
    std::string name = argv0 ? argv0 : "";
    if (std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
    for (const char* known : kToolNames)
        if (name == known) return name;
    return kToolNames[0];
}
