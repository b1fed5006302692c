// The host's interface table as facts (written by msvc/host_def.py from
// host/HostInterface.txt into HostFacts.cpp), each beside what host/HostApi.h
// gives for it where the header can be measured directly.
#pragma once

#include <cstddef>

// A record's or class's size (field ""), or a record field's offset and size.
struct LayoutFact {
    const char* type;
    const char* field;
    size_t offset; // the table's offset; its size when field is ""
    size_t headerOffset;
    size_t size;
    size_t headerSize;
};
struct ClassFact {
    const char* name;
    const char* base; // "" when none
    size_t baseOffset;
};
struct DataFact {
    const char* owner;
    const char* name;
    size_t offset;
    size_t size;
};
struct SlotFact {
    const char* owner;
    int slot;
    const char* name;        // "clbkPostStep", "~MFD"
    const char* declaration; // as the table gives it
};
struct TypeFact {
    const char* name;
    const char* declaration; // "typedef void* OBJHANDLE;"
};
struct FunctionFact {
    const char* owner;       // "" for a free function
    const char* declaration; // as the table gives it
    const void* address;     // of the header's declaration of that name; null where not taken
};
struct ConstFact {
    const char* name;
    long value;
    long headerValue;
};

extern const LayoutFact kLayoutFacts[];
extern const int kLayoutFactCount;
extern const ClassFact kClassFacts[];
extern const int kClassFactCount;
extern const DataFact kDataFacts[];
extern const int kDataFactCount;
extern const SlotFact kSlotFacts[];
extern const int kSlotFactCount;
extern const TypeFact kTypeFacts[];
extern const int kTypeFactCount;
extern const FunctionFact kFunctionFacts[];
extern const int kFunctionFactCount;
extern const ConstFact kConstFacts[];
extern const int kConstFactCount;
