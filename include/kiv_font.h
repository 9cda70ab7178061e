/*
 * The default font installed with kiv: kiv_font.png, 46 glyphs of 8 x 8 pixels side
 * by side, one per character of KIV_FONT_CHARS in that order, light strokes with a
 * dark shadow. Its colours are entries 1 and 2 of palette bank KIV_FONT_BANK, so
 * the text can share the screen with a background drawn in bank 0.
 *
 * Convert it at build time as a text background and give it to the text module:
 *
 *   kiv_add_assets(mygame ${KIV_FONT_PICTURE} NAME font OPTIONS --kind text)
 *
 *   #include "font.h"
 *   // only the font's bank: loading the whole array would overwrite bank 0
 *   kiv_PalBgLoad16((const u16 *)fontPalette + 16 * KIV_FONT_BANK, KIV_FONT_BANK);
 *   ham_bg[0].ti = ham_InitTileSet(fontTiles, FONT_TILES_SIZE / 2, 0, 0);
 *   ham_bg[0].mi = ham_InitMapEmptySet(0, 0);
 *   kiv_BgTextCreate(0, 1, 1, (const u16 *)fontMap, KIV_FONT_CHARS, charLut, BGTEXT_FLAGS_MAKELUT);
 */
#ifndef KIV_FONT_H
#define KIV_FONT_H

/* The characters of kiv_font.png, glyph by glyph from the left. */
#define KIV_FONT_CHARS " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:.,-+/()!"

/* The palette bank that the font's map entries name. */
#define KIV_FONT_BANK 1

#endif /* KIV_FONT_H */
