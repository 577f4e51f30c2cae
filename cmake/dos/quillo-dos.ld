/* Small-model DOS program: the code at offset 0 of CS; read-only data,
   data and bss from offset 2 of DS, loaded right after the code on the
   next paragraph. Both segments count their addresses from 0. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  .text 0 : AT(0)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  __code_size = SIZEOF(.text);
  __data_load = ALIGN(LOADADDR(.text) + SIZEOF(.text), 16);

  .data 0 : AT(__data_load)
  {
    /* Offset 0 stays unused: a near pointer to it is a null pointer, and
       a text placed there would read as empty. */
    SHORT(0)
    __data_first = .;
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(2);
  }
  __data_size = SIZEOF(.data);

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }

  /DISCARD/ :
  {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
    *(.fini_array .fini_array.*) *(.ctors) *(.dtors)
  }
}
