#!/usr/bin/env python3
"""Writes the module-definition file of the host's executable: every function
declared in host/HostApi.h under the name this compiler gives it.

Usage: host_def.py CLANG OUT.def LIBRARY -- COMPILE-FLAGS... HEADER

The compiler reads the header and dumps its declarations with their mangled
names (the Microsoft ABI's for this target), so the list follows the header
and cannot drift from it. Left out: what the header defines inline, pure
virtual functions, and members the compiler declares implicitly. Data the
header declares is refused: the host exports functions only. The small
test host exports what it compiles from the same header; CI compares the two.
"""
import json
import os
import subprocess
import sys


def export_name(node):
    name = node["mangledName"]
    if node["kind"] == "CXXDestructorDecl":
        # The dump names a destructor's complete-object form (??_D); the
        # symbol a class exports is its base destructor (??1): public,
        # virtual or not, no return type, no parameters.
        return "??1" + node["name"][1:] + "@@" + ("UAE" if node.get("virtual") else "QAE") + "@XZ"
    # A C name: the module-definition file gives it without the i386
    # underscore, which the linker adds (check_pe.sh refuses such an import).
    return name[1:] if name.startswith("_") else name


def declarations(node, header, found, in_header=False):
    loc = node.get("loc", {})
    # The file name appears once and holds for the nodes after it.
    if "file" in loc:
        in_header = os.path.samefile(loc["file"], header) if os.path.exists(loc["file"]) else False
    kind = node.get("kind", "")
    if kind in ("FunctionDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl"):
        defined = any(inner.get("kind") == "CompoundStmt" for inner in node.get("inner", []))
        if in_header and not node.get("isImplicit") and not defined and not node.get("pure") \
                and not node.get("inline") and "mangledName" in node:
            found.append(export_name(node))
        return in_header
    if kind == "VarDecl" and in_header:
        sys.exit("host_def.py: " + header + " declares data (" + node.get("name", "?") +
                 "); the host's import library carries functions only")
    for inner in node.get("inner", []):
        in_header = declarations(inner, header, found, in_header)
    return in_header


def main():
    clang, out, library = sys.argv[1:4]
    flags = sys.argv[sys.argv.index("--") + 1:]
    header = flags[-1]
    dump = subprocess.run([clang, "-x", "c++", "-fsyntax-only", "-Xclang", "-ast-dump=json"] + flags[:-1] + ["-Wno-pragma-once-outside-header", header],
                          check=True, stdout=subprocess.PIPE).stdout
    found = []
    declarations(json.loads(dump), header, found)
    if not found:
        sys.exit("host_def.py: no declarations found in " + header)
    text = "LIBRARY " + library + "\nEXPORTS\n" + "".join("    " + name + "\n" for name in sorted(set(found)))
    if not os.path.exists(out) or open(out).read() != text:
        with open(out, "w") as f:
            f.write(text)


main()
