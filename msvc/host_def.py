#!/usr/bin/env python3
"""Reads the host's interface table (host/HostInterface.txt) and writes what
is built from it; nothing here reads host/HostApi.h.

Usage: host_def.py TABLE def OUT.def LIBRARY   the host's module-definition file
       host_def.py TABLE decl OUT.h            the small host's declarations
       host_def.py TABLE checks OUT.cpp        the facts for the checks of host/HostApi.h
       host_def.py TABLE asserts OUT.cpp       the same as static assertions (the host's own ABI)

The module-definition file lists every mangled name of the table: the
host's functions, members and default callbacks, and the load glue's
InitLib. The small host's header declares the records, classes and
functions exactly as the table gives them, every one exported, with static
assertions of the table's sizes and offsets. The checks are a source of
tables of facts (record sizes and field offsets measured from the header,
slots, constants) that tests/host and the Microsoft-ABI build compare.
"""
import re
import sys


class Table:
    def __init__(self):
        self.types = []      # (name, declaration)
        self.records = []    # {kind, name, size, pack, fields: [(offset, size, decl)]}
        self.classes = []    # {name, size, base, baseOffset, data, members, slots}
        self.functions = []  # (decl, mangled)
        self.glue = []
        self.consts = []     # (name, value)


def fail(path, number, text):
    sys.exit("%s:%d: %s" % (path, number, text))


def read(path):
    table = Table()
    record = klass = None
    for number, raw in enumerate(open(path), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        decl, sep, mangled = rest.rpartition(" = ")  # a default argument has " = " too
        decl, mangled = decl.strip(), mangled.strip()
        if word == "type":
            name, _, text = rest.partition(" ")
            table.types.append((name, text))
        elif word in ("union", "struct"):
            parts = rest.split()
            record = {"kind": word, "name": parts[0], "size": int(parts[1]),
                      "pack": len(parts) > 2 and parts[2] == "pack1", "fields": []}
            table.records.append(record)
            klass = None
        elif word == "field":
            if record is None:
                fail(path, number, "a field outside a record")
            offset, size, text = rest.split(" ", 2)
            record["fields"].append((int(offset), int(size), text))
        elif word == "class":
            parts = rest.split()
            klass = {"name": parts[0], "size": int(parts[1]), "base": parts[2] if len(parts) > 2 else None,
                     "baseOffset": int(parts[3]) if len(parts) > 3 else 0,
                     "data": [], "members": [], "slots": []}
            table.classes.append(klass)
            record = None
        elif word == "data":
            offset, size, text = rest.split(" ", 2)
            klass["data"].append((int(offset), int(size), text))
        elif word == "member":
            if not sep:
                fail(path, number, "a member without its mangled name")
            klass["members"].append((decl, mangled))
        elif word == "slot":
            n, _, text = rest.partition(" ")
            text, sep, mangled = text.rpartition(" = ")
            pure = mangled.strip() == "0"
            if int(n) != len(klass["slots"]):
                fail(path, number, "slot %s out of order" % n)
            klass["slots"].append((text.strip(), None if pure else mangled.strip(), pure))
        elif word == "function":
            table.functions.append((decl, mangled))
        elif word == "glue":
            table.glue.append((decl, mangled))
        elif word == "const":
            name, value = rest.split()
            table.consts.append((name, value))
        else:
            fail(path, number, "unknown line kind " + word)
    return table


def field_name(decl):
    """The member a declaration names: int (*msgproc)(...) -> msgproc, double data[3] -> data."""
    m = re.search(r"\(\*\s*(\w+)\)", decl)
    if m:
        return m.group(1)
    return re.sub(r"\[.*\]", "", decl).split()[-1].lstrip("*&")


def callback_name(decl):
    return re.search(r"(~?\w+)\s*\(", decl).group(1)


def names(table):
    found = [m for _, m in table.functions + table.glue]
    for c in table.classes:
        found += [m for _, m in c["members"]]
        found += [m for _, m, pure in c["slots"] if not pure]
    return found


def write_def(table, out, library):
    return "LIBRARY " + library + "\nEXPORTS\n" + "".join("    " + n + "\n" for n in sorted(set(names(table))))


def write_decl(table):
    o = ["// Written by msvc/host_def.py from host/HostInterface.txt: the host's",
         "// declarations as its interface table gives them, for the small host.",
         "#pragma once", "", "#include <windows.h>", "#include <stddef.h>", "",
         "#define HOSTAPI __declspec(dllexport)", ""]
    for name, text in table.types:
        o.append(text)
    o.append("")
    for r in table.records:
        if r["pack"]:
            o.append("#pragma pack(push, 1)")
        o.append("%s %s {" % (r["kind"], r["name"]))
        fields = r["fields"]
        if r["kind"] == "union":
            o.append("    %s;" % fields[0][2])
            o.append("    struct {")
            o += ["        %s;" % f[2] for f in fields[1:]]
            o.append("    };")
        else:
            o += ["    %s;" % f[2] for f in fields]
        o.append("};")
        if r["pack"]:
            o.append("#pragma pack(pop)")
        o.append("static_assert(sizeof(%s) == %d, \"%s: the host's size\");" % (r["name"], r["size"], r["name"]))
        for offset, size, text in fields:
            f = field_name(text)
            o.append("static_assert(offsetof(%s, %s) == %d && sizeof(%s::%s) == %d, \"%s.%s\");"
                     % (r["name"], f, offset, r["name"], f, size, r["name"], f))
        o.append("")
    for c in table.classes:
        o.append("class %s;" % c["name"])
    o.append("")
    o.append("#pragma clang diagnostic push")
    o.append("#pragma clang diagnostic ignored \"-Wignored-qualifiers\"")
    o.append("#pragma clang diagnostic ignored \"-Winvalid-offsetof\"")
    for c in table.classes:
        base = " : public " + c["base"] if c["base"] else ""
        o.append("class HOSTAPI %s%s {" % (c["name"], base))
        o.append("  public:")
        for decl, _ in c["members"]:
            o.append("    %s;" % decl)
        for decl, _, pure in c["slots"]:
            o.append("    virtual %s%s;" % (decl, " = 0" if pure else ""))
        for _, _, text in c["data"]:
            o.append("    %s;" % text)
        o.append("};")
        o.append("static_assert(sizeof(%s) == %d, \"%s: the host's size\");" % (c["name"], c["size"], c["name"]))
        for offset, size, text in c["data"]:
            f = field_name(text)
            o.append("static_assert(offsetof(%s, %s) == %d, \"%s.%s\");" % (c["name"], f, offset, c["name"], f))
        o.append("")
    o.append("#pragma clang diagnostic pop")
    o.append("")
    for decl, _ in table.functions + table.glue:
        o.append("HOSTAPI %s;" % decl)
    o.append("")
    for name, value in table.consts:
        o.append("#define %s %s" % (name, value))
    return "\n".join(o) + "\n"


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_checks(table):
    o = ["// Written by msvc/host_def.py from host/HostInterface.txt: the host's",
         "// facts beside what host/HostApi.h gives for them.",
         "#include \"host/HostApi.h\"", "#include \"tests/host/HostFacts.h\"", "", "#include <cstddef>", "",
         "#if defined(__GNUC__)", "#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"", "#endif", "",
         "const LayoutFact kLayoutFacts[] = {"]
    for r in table.records:
        n = r["name"]
        o.append("    {%s, \"\", %d, sizeof(%s), 0, 0}," % (cpp_string(n), r["size"], n))
        for offset, size, text in r["fields"]:
            f = field_name(text)
            o.append("    {%s, %s, %d, offsetof(%s, %s), %d, sizeof(static_cast<%s*>(nullptr)->%s)},"
                     % (cpp_string(n), cpp_string(f), offset, n, f, size, n, f))
    for c in table.classes:
        o.append("    {%s, \"\", %d, sizeof(%s), 0, 0}," % (cpp_string(c["name"]), c["size"], c["name"]))
    o.append("};")
    o.append("const int kLayoutFactCount = sizeof kLayoutFacts / sizeof kLayoutFacts[0];")
    o.append("")
    o.append("const ClassFact kClassFacts[] = {")
    for c in table.classes:
        o.append("    {%s, %s, %d}," % (cpp_string(c["name"]), cpp_string(c["base"] or ""), c["baseOffset"]))
    o.append("};")
    o.append("const int kClassFactCount = sizeof kClassFacts / sizeof kClassFacts[0];")
    o.append("")
    o.append("const DataFact kDataFacts[] = {")
    for c in table.classes:
        for offset, size, text in c["data"]:
            o.append("    {%s, %s, %d, %d}," % (cpp_string(c["name"]), cpp_string(field_name(text)), offset, size))
    o.append("};")
    o.append("const int kDataFactCount = sizeof kDataFacts / sizeof kDataFacts[0];")
    o.append("")
    o.append("const SlotFact kSlotFacts[] = {")
    for c in table.classes:
        for i, (decl, _, _) in enumerate(c["slots"]):
            o.append("    {%s, %d, %s, %s}," % (cpp_string(c["name"]), i, cpp_string(callback_name(decl)),
                                               cpp_string(decl)))
    o.append("};")
    o.append("const int kSlotFactCount = sizeof kSlotFacts / sizeof kSlotFacts[0];")
    o.append("")
    o.append("const TypeFact kTypeFacts[] = {")
    for name, text in table.types:
        o.append("    {%s, %s}," % (cpp_string(name), cpp_string(text)))
    o.append("};")
    o.append("const int kTypeFactCount = sizeof kTypeFacts / sizeof kTypeFacts[0];")
    o.append("")
    # Functions and members by their address in the header's declaration:
    # a test names the function found there (GCC: a member function's
    # address from its pointer, -Wno-pmf-conversions). Constructors have none.
    o.append("#if defined(__GNUC__) && !defined(__clang__)")
    o.append("#pragma GCC diagnostic ignored \"-Wpmf-conversions\"")
    o.append("#define GATE_MEMBER(f) reinterpret_cast<const void*>(f)")
    o.append("#else")
    o.append("#define GATE_MEMBER(f) nullptr")
    o.append("#endif")
    o.append("const FunctionFact kFunctionFacts[] = {")
    for decl, _ in table.functions + table.glue:
        o.append("    {\"\", %s, reinterpret_cast<const void*>(&%s)}," % (cpp_string(decl), callback_name(decl)))
    for c in table.classes:
        for decl, _ in c["members"]:
            name = callback_name(decl)
            if name == c["name"]:
                continue
            o.append("    {%s, %s, GATE_MEMBER(&%s::%s)}," % (cpp_string(c["name"]), cpp_string(decl), c["name"], name))
    o.append("};")
    o.append("const int kFunctionFactCount = sizeof kFunctionFacts / sizeof kFunctionFacts[0];")
    o.append("")
    o.append("const ConstFact kConstFacts[] = {")
    for name, value in table.consts:
        o.append("    {%s, %s, %s}," % (cpp_string(name), value, name))
    o.append("};")
    o.append("const int kConstFactCount = sizeof kConstFacts / sizeof kConstFacts[0];")
    return "\n".join(o) + "\n"


def write_asserts(table):
    o = ["// Written by msvc/host_def.py from host/HostInterface.txt: host/HostApi.h",
         "// compiled in the host's ABI holds the table's sizes and offsets.",
         "#include \"host/HostApi.h\"", "", "#include <stddef.h>", ""]
    for r in table.records:
        n = r["name"]
        o.append("static_assert(sizeof(%s) == %d, \"host/HostApi.h: %s is not %d bytes\");" % (n, r["size"], n, r["size"]))
        for offset, size, text in r["fields"]:
            f = field_name(text)
            o.append("static_assert(offsetof(%s, %s) == %d && sizeof(static_cast<%s*>(nullptr)->%s) == %d, "
                     "\"host/HostApi.h: %s.%s is not %d bytes at %d\");" % (n, f, offset, n, f, size, n, f, size, offset))
    for c in table.classes:
        n = c["name"]
        o.append("static_assert(sizeof(%s) == %d, \"host/HostApi.h: %s is not %d bytes\");" % (n, c["size"], n, c["size"]))
    for name, value in table.consts:
        o.append("static_assert(%s == %s, \"host/HostApi.h: %s is not %s\");" % (name, value, name, value))
    return "\n".join(o) + "\n"


def main():
    path, mode, out = sys.argv[1:4]
    table = read(path)
    if mode == "def":
        text = write_def(table, out, sys.argv[4])
    elif mode == "decl":
        text = write_decl(table)
    elif mode == "checks":
        text = write_checks(table)
    elif mode == "asserts":
        text = write_asserts(table)
    else:
        sys.exit("host_def.py: unknown mode " + mode)
    try:
        same = open(out).read() == text
    except OSError:
        same = False
    if not same:
        with open(out, "w") as f:
            f.write(text)


main()
