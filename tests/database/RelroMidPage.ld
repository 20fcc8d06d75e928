/* The layout of RelroMidPage.cpp: its read-only-after-relocation range (PT_GNU_RELRO) ends in
   the middle of a page, and its writable data goes on on that page, as a library's does where
   pages are larger than the alignment it was linked with (64 KiB pages, a range aligned to
   4 KiB). The range ends with the global offset table, which holds the slot of dlopen. Linked
   with -z relro -z now; only the sections such a small library has are named. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  .note.gnu.build-id : { *(.note.gnu.build-id) }
  .gnu.hash : { *(.gnu.hash) }
  .dynsym : { *(.dynsym) }
  .dynstr : { *(.dynstr) }
  .gnu.version : { *(.gnu.version) }
  .gnu.version_d : { *(.gnu.version_d) }
  .gnu.version_r : { *(.gnu.version_r) }
  .rela.dyn : { *(.rela.dyn) *(.rela.data.rel.ro* .rela.data .rela.data.* .rela.got .rela.bss .rela.bss.*) }
  .rela.plt : { *(.rela.plt) *(.rela.iplt) }
  . = ALIGN(CONSTANT (MAXPAGESIZE));
  .init : { KEEP (*(SORT_NONE(.init))) }
  .plt : { *(.plt) *(.iplt) }
  .plt.got : { *(.plt.got) }
  .plt.sec : { *(.plt.sec) }
  .text : { *(.text.unlikely .text.*_unlikely .text.unlikely.*) *(.text.startup .text.startup.*) *(.text.hot .text.hot.*) *(.text .text.*) }
  .fini : { KEEP (*(SORT_NONE(.fini))) }
  . = ALIGN(CONSTANT (MAXPAGESIZE));
  .rodata : { *(.rodata .rodata.*) }
  .eh_frame_hdr : { *(.eh_frame_hdr) }
  .eh_frame : ONLY_IF_RO { KEEP (*(.eh_frame)) }
  .gcc_except_table : ONLY_IF_RO { *(.gcc_except_table .gcc_except_table.*) }
  /* The writable data starts on a page of its own; the read-only range is aligned to 64 bytes
     only, not to a page. */
  . = ALIGN(CONSTANT (MAXPAGESIZE)) + (. & (CONSTANT (MAXPAGESIZE) - 1));
  . = DATA_SEGMENT_ALIGN (64, 64);
  .init_array : { KEEP (*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*))) KEEP (*(.init_array .ctors)) }
  .fini_array : { KEEP (*(SORT_BY_INIT_PRIORITY(.fini_array.*) SORT_BY_INIT_PRIORITY(.dtors.*))) KEEP (*(.fini_array .dtors)) }
  .data.rel.ro : { *(.data.rel.ro.local* .data.rel.ro .data.rel.ro.*) }
  .dynamic : { *(.dynamic) }
  .got : { *(.got.plt) *(.igot.plt) *(.got) *(.igot) }
  . = DATA_SEGMENT_RELRO_END (0, .);
  .data : { *(.data .data.*) }
  .bss : { *(.dynbss) *(.bss .bss.*) *(COMMON) }
  . = DATA_SEGMENT_END (.);
  /DISCARD/ : { *(.note.GNU-stack) *(.gnu_debuglink) *(.gnu.lto_*) }
}
