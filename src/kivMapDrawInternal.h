// The loops behind the standard and tile map drawers, and the cutting of a band's
// row or column into drawer jobs: shared by the drawers, the row and column updates
// and the release variant's scroll, which runs them inline without a call per job.
#ifndef KIV_MAP_DRAW_INTERNAL_H
#define KIV_MAP_DRAW_INTERNAL_H

#include "kivMapInternal.h"
#include "kivTileInternal.h"

namespace kiv::map {

using kiv::hw::MapColumnOffset;
using kiv::hw::MapRowOffset;
KIV_INLINE u32 RowShift(const MapDrawerJob *job) { return kiv::hw::MapRowShift(job->Width); }

// v modulo n into 0..n-1; the division only for values outside the map.
KIV_INLINE u32 Wrap(s32 v, s32 n) {
    if (static_cast<u32>(v) < static_cast<u32>(n)) return static_cast<u32>(v);
    s32 r = v % n;
    return static_cast<u32>(r < 0 ? r + n : r);
}

// What cutting a row or column into jobs needs of a record and its hardware map.
struct BandView {
    u32 bgNo;
    s32 sizeX, sizeY;
    const u8 *pData;
    u32 dataTypeSize;
    s32 posX, posY;
    u32 quantityX, quantityY;
    u32 hwWidth, hwHeight;
    void *hwMap;

    KIV_MEMBER_INLINE explicit BandView(const MapScrollInfo &m) {
        const HamMapSet &set = *ham_bg[m.BgNo].mi;
        bgNo = m.BgNo;
        sizeX = m.Size.X;
        sizeY = m.Size.Y;
        pData = static_cast<const u8 *>(m.pData);
        dataTypeSize = m.DataTypeSize;
        posX = m.Position.X;
        posY = m.Position.Y;
        quantityX = static_cast<u32>(m.UpdateQuantity.X);
        quantityY = static_cast<u32>(m.UpdateQuantity.Y);
        hwWidth = set.Width;
        hwHeight = set.Height;
        hwMap = reinterpret_cast<void *>(HardwareMap(set));
    }
};

// A row of the band: the map row wraps around the map, the band's columns around
// the map's width (one job for each piece of the map row) and the hardware row and
// columns around the hardware map. `draw` takes each job.
template <class Draw>
KIV_INLINE void ForEachRowJob(const BandView &b, s32 Row, u32 Mode, Draw &&draw) {
    u32 remaining = b.quantityX;
    if (remaining == 0) return;
    const s32 column = b.posX >> kTileShift;
    u32 mapColumn = Wrap(column, b.sizeX);
    const u8 *row = b.pData + Wrap(Row, b.sizeY) * b.sizeX * b.dataTypeSize;
    MapDrawerJob job = {nullptr, static_cast<u32>(column) & (b.hwWidth - 1u), static_cast<u32>(Row) & (b.hwHeight - 1u),
                        b.hwMap, 0, Mode, b.hwWidth, b.hwHeight};
    for (;;) {
        const u32 run = remaining < static_cast<u32>(b.sizeX) - mapColumn ? remaining : b.sizeX - mapColumn;
        job.pSource = row + mapColumn * b.dataTypeSize;
        job.Count = run;
        draw(job);
        remaining -= run;
        if (remaining == 0) break;
        job.Column = (job.Column + run) & (b.hwWidth - 1u);
        mapColumn = 0;
    }
}

template <class Draw>
KIV_INLINE void ForEachColumnJob(const BandView &b, s32 Column, u32 Mode, Draw &&draw) {
    u32 remaining = b.quantityY;
    if (remaining == 0) return;
    const s32 row = b.posY >> kTileShift;
    u32 mapRow = Wrap(row, b.sizeY);
    const u8 *column = b.pData + Wrap(Column, b.sizeX) * b.dataTypeSize;
    const u32 pitch = b.sizeX * b.dataTypeSize;
    MapDrawerJob job = {nullptr, static_cast<u32>(Column) & (b.hwWidth - 1u), static_cast<u32>(row) & (b.hwHeight - 1u),
                        b.hwMap, 0, Mode, b.hwWidth, b.hwHeight};
    for (;;) {
        const u32 run = remaining < static_cast<u32>(b.sizeY) - mapRow ? remaining : b.sizeY - mapRow;
        job.pSource = column + mapRow * pitch;
        job.Count = run;
        draw(job);
        remaining -= run;
        if (remaining == 0) break;
        job.Row = (job.Row + run) & (b.hwHeight - 1u);
        mapRow = 0;
    }
}

// A job cut where its hardware entries stop being evenly spaced: a row at each
// 32-column screen block, a column at each block of 32 rows. `put` takes each
// piece: the first entry, the first source element and the count; along a row the
// entries lie 2 bytes apart, down a column 64.
template <class Put>
KIV_INLINE void ForEachRowPiece(const MapDrawerJob *job, Put &&put) {
    const u16 *src = static_cast<const u16 *>(job->pSource);
    u8 *base = static_cast<u8 *>(job->pDest) + MapRowOffset(job->Row, RowShift(job));
    const u32 mask = job->Width - 1;
    u32 x = job->Column & mask;
    for (u32 n = job->Count; n != 0;) {
        u32 piece = 32 - (x & 31);
        if (piece > n) piece = n;
        put(reinterpret_cast<volatile u16 *>(base + MapColumnOffset(x)), src, piece);
        src += piece;
        n -= piece;
        x = (x + piece) & mask;
    }
}

// `pitch` is the map's width in entries.
template <class Put>
KIV_INLINE void ForEachColumnPiece(const MapDrawerJob *job, u32 pitch, Put &&put) {
    const u16 *src = static_cast<const u16 *>(job->pSource);
    u8 *base = static_cast<u8 *>(job->pDest) + MapColumnOffset(job->Column);
    const u32 rowShift = RowShift(job);
    const u32 mask = job->Height - 1;
    u32 y = job->Row & mask;
    for (u32 n = job->Count; n != 0;) {
        u32 piece = 32 - (y & 31);
        if (piece > n) piece = n;
        put(reinterpret_cast<volatile u16 *>(base + MapRowOffset(y, rowShift)), src, piece);
        src += piece * pitch;
        n -= piece;
        y = (y + piece) & mask;
    }
}

// The standard drawers' runs: entries copied as they are.
KIV_INLINE void StandardRowRun(const MapDrawerJob *pJob) {
    ForEachRowPiece(pJob, [](volatile u16 *dest, const u16 *src, u32 n) KIV_LAMBDA_INLINE {
        for (const u16 *end = src + n; src != end; ++src, ++dest) *dest = *src;
    });
}

KIV_INLINE void StandardColumnRun(const MapDrawerJob *pJob, u32 pitch) {
    ForEachColumnPiece(pJob, pitch, [pitch](volatile u16 *dest, const u16 *src, u32 n) KIV_LAMBDA_INLINE {
        for (volatile u16 *end = dest + 32 * n; dest != end; src += pitch, dest += 32) *dest = *src;
    });
}

// The tile drawers' runs, with the mode fixed so that each mode gets a loop
// without tests of it.
template <u32 Mode, class P>
KIV_INLINE void TileRowRun(P &placer, const MapDrawerJob *job, const char *function) {
    ForEachRowPiece(job, [&placer, function](volatile u16 *dest, const u16 *src, u32 n) KIV_LAMBDA_INLINE {
        for (const u16 *end = src + n; src != end; ++src, ++dest) placer.Place(dest, *src, Mode, function);
    });
}

template <u32 Mode, class P>
KIV_INLINE void TileColumnRun(P &placer, const MapDrawerJob *job, u32 pitch, const char *function) {
    ForEachColumnPiece(job, pitch, [&placer, pitch, function](volatile u16 *dest, const u16 *src, u32 n) KIV_LAMBDA_INLINE {
        for (volatile u16 *end = dest + 32 * n; dest != end; src += pitch, dest += 32) placer.Place(dest, *src, Mode, function);
    });
}

}  // namespace kiv::map

#endif
