// The game logic under test: points, with a cap.
#pragma once
#include <kiv.h>

constexpr u32 kMaxScore = 999999;

// score + points, at most kMaxScore.
u32 AddPoints(u32 score, u32 points);
// Copies the table of high scores with the library's DMA (count words).
void CopyHighScores(u32 *pDest, const u32 *pSrc, u32 count);
