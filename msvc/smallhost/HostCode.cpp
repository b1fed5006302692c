// The host's code pages, the first bytes of the small host's code section
// (this object is linked first; image base 0x00420000, fixed): two pages at
// 0x00421000, breakpoints around the host's ten bytes of the dock-status
// query at 0x004217E0: mov eax,[esp+4]; mov eax,[eax+48h]; ret 4.
// clang-format off
asm(".text\n"
    ".globl _gateHostCodePages\n"
    "_gateHostCodePages:\n"
    ".fill 0x7E0,1,0xCC\n"
    ".byte 0x8B,0x44,0x24,0x04,0x8B,0x40,0x48,0xC2,0x04,0x00\n"
    ".fill 0x2000-0x7EA,1,0xCC\n");
// clang-format on
