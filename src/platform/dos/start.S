# Start-up code of the small-model DOS program. DOS enters with CS on the
# code, SS:SP on the data segment's top (the header puts SS right after the
# code) and DS = ES = the PSP. The compiled code is 386 code in real mode:
# near 32-bit calls and 32-bit addressing inside the one data segment.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        cli
        movw    %ds, %bx
        movw    %ss, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movzwl  %sp, %esp
        sti
        cld
        # .bss lies above the loaded data; DOS leaves it as it was.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    %bx, dos_psp_segment
#ifdef QUILLO_DOS_STACK_PROBE
        # The free stack gets a pattern, so the exit can tell how deep
        # the stack went.
        movw    $__bss_end, %di
        movw    %sp, %cx
        subw    %di, %cx
        subw    $64, %cx
        movb    $0xA5, %al
        rep stosb
#endif
        # The constructors and main take no arguments, so these calls are
        # right under any calling convention (the program is compiled with
        # -mregparm=3 -mrtd: arguments in registers, popped by the callee).
        movw    $__init_array_start, %si
1:      cmpw    $__init_array_end, %si
        jae     2f
        calll   *(%si)
        addw    $4, %si
        jmp     1b
2:      calll   main
        movb    $0x4C, %ah
        int     $0x21

        .section .bss.dos_psp_segment, "aw", @nobits
        .globl  dos_psp_segment
        .p2align 1
dos_psp_segment:
        .skip   2
        .section .note.GNU-stack, "", @progbits
