/* The catch boundary: void* __quon_try(void (*body)(void*), void* data).

   Calls body(data) and returns null; if an exception unwinds into the call,
   returns the exception object instead. While body runs, the thread's count
   of active boundaries (quon_catch_depth) is one higher, so that a panic can
   tell whether any boundary would catch it.

   The library has no C++ exception runtime to write this with `catch (...)`,
   so the function carries its own unwind information: it names
   quon_eh_personality and has an exception table with one call-site record
   around the call, whose action catches everything. The personality routine
   enters the landing pad with the exception object in rax, which is just
   what the function returns, and with rbx restored, which still addresses
   the count. */

        .text
        .p2align 4
        .globl  __quon_try
        .type   __quon_try, @function
__quon_try:
        .cfi_startproc
        .cfi_personality 0x9b, .Lpersonality          /* indirect, pc-relative, 4 bytes */
        .cfi_lsda 0x1b, .Lexception_table              /* pc-relative, 4 bytes */
        pushq   %rbx                                   /* also aligns the stack for the call */
        .cfi_def_cfa_offset 16
        .cfi_offset %rbx, -16
        movq    quon_catch_depth@gottpoff(%rip), %rbx
        addq    $1, %fs:(%rbx)
        movq    %rdi, %rax
        movq    %rsi, %rdi
.Lbody_begin:
        call    *%rax
.Lbody_end:
        xorl    %eax, %eax
.Lreturn:
        subq    $1, %fs:(%rbx)
        popq    %rbx
        .cfi_remember_state
        .cfi_def_cfa_offset 8
        ret
        .cfi_restore_state
.Llanding_pad:
        jmp     .Lreturn
        .cfi_endproc
        .size   __quon_try, . - __quon_try

/* The panic handler, void quon_begin_unwind(const PanicInfo* info): a jump
   into the marker frame that holds its body, so that the handler adds no
   frame of its own for the unwinder to walk twice. */

        .p2align 4
        .globl  quon_begin_unwind
        .type   quon_begin_unwind, @function
quon_begin_unwind:
        .cfi_startproc
        jmp     __quon_end_short_backtrace_of_panic
        .cfi_endproc
        .size   quon_begin_unwind, . - quon_begin_unwind

        .section .gcc_except_table, "a", @progbits
        .p2align 2
.Lexception_table:
        .byte   0xff                                   /* landing pads relative to the function */
        .byte   0x9b                                   /* type table: indirect, pc-relative, 4 bytes */
        .uleb128 .Ltype_table_end - .Ltype_table_offset
.Ltype_table_offset:
        .byte   0x01                                   /* call sites in ULEB128 */
        .uleb128 .Lcall_sites_end - .Lcall_sites
.Lcall_sites:
        .uleb128 .Lbody_begin - __quon_try             /* start */
        .uleb128 .Lbody_end - .Lbody_begin             /* length */
        .uleb128 .Llanding_pad - __quon_try            /* landing pad */
        .uleb128 1                                     /* first action record */
.Lcall_sites_end:
        .byte   1                                      /* type filter 1: catch */
        .byte   0                                      /* no further action */
        .p2align 2
        .long   0                                      /* type 1: any exception */
.Ltype_table_end:

        .section .data.rel.ro, "aw", @progbits
        .p2align 3
.Lpersonality:
        .quad   quon_eh_personality

        .section .note.GNU-stack, "", @progbits
