/*
 * Caps score sums without u32 overflow, and copies tables by DMA.
 */
#include "score.h"

u32 AddPoints(u32 score, u32 points) {
    return points > kMaxScore - score ? kMaxScore : score + points;
}

void CopyHighScores(u32 *pDest, const u32 *pSrc, u32 count) { kiv_DmaCopy32(pDest, pSrc, count); }
