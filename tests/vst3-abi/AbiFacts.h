#pragma once
// Facts about one set of VST 3 declarations, gathered at compile time in a
// translation unit of its own (ours and the reference headers cannot share a
// translation unit: both declare namespace Steinberg) and compared as plain
// data by the tests.

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace AbiCheck {

using Bytes16 = std::array<unsigned char, 16>;

struct Method {
    std::string name;
    long slot = -1; // vtable index, -1 where it cannot be read
    std::string signature;
};

struct Interface {
    Bytes16 id{};
    long slotCount = -1; // total vtable length incl. inherited slots
    bool derivesFromBase = false;
    std::vector<Method> methods;
};

struct Field {
    std::string name;
    std::size_t offset = 0;
    std::size_t size = 0;
};

struct Struct {
    std::size_t size = 0;
    std::size_t align = 0;
    std::vector<Field> fields;
};

struct Facts {
    std::map<std::string, Interface> interfaces;
    std::map<std::string, Struct> structs;
    std::map<std::string, long long> constants;
    std::map<std::string, std::string> strings;
};

// Our declarations and the reference headers, each in the platform's own
// identifier order and in the Windows (COM) order.
Facts ourFacts();
Facts ourComFacts();
Facts referenceFacts();
Facts referenceComFacts();

// Whether this compiler lays out member-function pointers the Itanium way,
// which is what makes vtable slots readable.
bool slotsReadable();

} // namespace AbiCheck
