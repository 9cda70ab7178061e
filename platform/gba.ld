/* Memory layout of a kiv program.
 *   ROM    0x08000000  code, constants, load images of .iwram and .data
 *   IWRAM  0x03000000  call-stack trace, ARM code and hot data; stacks at the top
 *   EWRAM  0x02000000  .data, .bss, .noinit (kept across a soft reset), then the heap
 */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
/* The cartridge's first instruction, the header's branch to _start: where the console
 * starts, and where emulators that load the .elf file itself expect the entry. */
ENTRY(__kiv_RomHeader)

MEMORY {
    rom   (rx)  : ORIGIN = 0x08000000, LENGTH = 32M
    iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 0x7E00
    ewram (rwx) : ORIGIN = 0x02000000, LENGTH = 256K
}

__sp_irq = 0x03007FA0;
__sp_sys = 0x03007F00;
__ewram_end = ORIGIN(ewram) + LENGTH(ewram);

SECTIONS {
    .header : {
        KEEP(*(.kiv_header))
    } > rom

    .text : {
        KEEP(*(.crt0))
        *(.text .text.* .gnu.linkonce.t.*)
        *(.glue_7) *(.glue_7t) *(.vfp11_veneer) *(.v4_bx)
        KEEP(*(.init))
        KEEP(*(.fini))
        . = ALIGN(4);
    } > rom

    .rodata : {
        *(.rodata .rodata.* .gnu.linkonce.r.*)
        . = ALIGN(4);
    } > rom

    .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > rom
    .ARM.exidx : {
        __exidx_start = .;
        *(.ARM.exidx* .gnu.linkonce.armexidx.*)
        __exidx_end = .;
    } > rom

    .preinit_array : {
        PROVIDE_HIDDEN(__preinit_array_start = .);
        KEEP(*(.preinit_array))
        PROVIDE_HIDDEN(__preinit_array_end = .);
    } > rom
    .init_array : {
        PROVIDE_HIDDEN(__init_array_start = .);
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        PROVIDE_HIDDEN(__init_array_end = .);
    } > rom
    .fini_array : {
        PROVIDE_HIDDEN(__fini_array_start = .);
        KEEP(*(SORT(.fini_array.*)))
        KEEP(*(.fini_array))
        PROVIDE_HIDDEN(__fini_array_end = .);
    } > rom

    /* Internal work RAM: the call-stack trace comes first, at a fixed address that
     * the profiling hooks build without a literal load. */
    .iwram : ALIGN(4) {
        __iwram_start = .;
        KEEP(*(.iwram.trace))
        *(.iwram .iwram.* .iwram_data .iwram_data.*)
        . = ALIGN(4);
        __iwram_end = .;
    } > iwram AT > rom
    __iwram_lma = LOADADDR(.iwram);

    .iwram_bss (NOLOAD) : ALIGN(4) {
        __iwram_bss_start = .;
        *(.iwram_bss .iwram_bss.*)
        . = ALIGN(4);
        __iwram_bss_end = .;
    } > iwram

    .data : ALIGN(4) {
        __data_start = .;
        *(.data .data.* .gnu.linkonce.d.* .ewram_data .ewram_data.*)
        . = ALIGN(4);
        __data_end = .;
    } > ewram AT > rom
    __data_lma = LOADADDR(.data);

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        __bss_start__ = .;
        *(.bss .bss.* .gnu.linkonce.b.* .ewram_bss .ewram_bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
        __bss_end__ = .;
    } > ewram

    /* Not cleared at start-up: survives a soft reset. */
    .noinit (NOLOAD) : ALIGN(4) {
        *(.noinit .noinit.*)
        . = ALIGN(8);
    } > ewram

    __heap_start = .;
    end = .;
    __rom_end = LOADADDR(.data) + SIZEOF(.data);

    ASSERT(__kiv_TraceDepth == 0x03000000, "the call-stack trace must start internal work RAM")
    ASSERT(__iwram_bss_end <= __sp_sys - 0x800, "internal work RAM leaves too little stack")

    .comment 0 : { *(.comment) }
    .ARM.attributes 0 : { KEEP(*(.ARM.attributes)) }
    /DISCARD/ : { *(.note.GNU-stack) }
}
