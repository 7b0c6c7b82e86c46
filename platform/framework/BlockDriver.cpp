/*
 * Sets up what Process renders with: a change of block size runs SetReady(false), Prepare, then
 * SetReady(true), since Prepare can move the scratch storage that a running block still points
 * into.
 */
#include "platform/framework/BlockDriver.h"

#include <thread>

namespace iplug {

BlockDriver::BlockDriver(int maxInputs, int maxOutputs)
    : mMaxNIn(std::max(0, maxInputs))
    , mMaxNOut(std::max(0, maxOutputs))
    , mInScratch(static_cast<size_t>(mMaxNIn), nullptr)
    , mOutScratch(static_cast<size_t>(mMaxNOut), nullptr)
    , mInPtrs(static_cast<size_t>(mMaxNIn), nullptr)
    , mOutPtrs(static_cast<size_t>(mMaxNOut), nullptr)
    , mFloatInScratch(static_cast<size_t>(mMaxNIn), nullptr)
    , mFloatOutScratch(static_cast<size_t>(mMaxNOut), nullptr)
    , mFloatInPtrs(static_cast<size_t>(mMaxNIn), nullptr)
    , mFloatOutPtrs(static_cast<size_t>(mMaxNOut), nullptr)
{
}

void BlockDriver::Prepare(int blockSize)
{
    // With 0 here, Render's pieces would have length 0 and its loop would never advance.
    mBlockSize = std::max(1, blockSize);
    const size_t stride = static_cast<size_t>(mBlockSize);
    // Inputs come first, then outputs: with 2 in, 2 out and 64 samples, output 1 starts at 64 * (2
    // + 1) = 192 of 256.
    mScratch.assign(stride * static_cast<size_t>(mMaxNIn + mMaxNOut), 0.0);
    for (int c = 0; c < mMaxNIn; ++c)
        mInScratch[static_cast<size_t>(c)] = mScratch.data() + stride * static_cast<size_t>(c);
    for (int c = 0; c < mMaxNOut; ++c)
        mOutScratch[static_cast<size_t>(c)] = mScratch.data() + stride * static_cast<size_t>(mMaxNIn + c);
    // Separate from the doubles, because RenderFloatsAsDoubles fills those while the float
    // pointers are in use.
    mFloatScratch.assign(stride * static_cast<size_t>(mMaxNIn + mMaxNOut), 0.0f);
    for (int c = 0; c < mMaxNIn; ++c)
        mFloatInScratch[static_cast<size_t>(c)] = mFloatScratch.data() + stride * static_cast<size_t>(c);
    for (int c = 0; c < mMaxNOut; ++c)
        mFloatOutScratch[static_cast<size_t>(c)] = mFloatScratch.data() + stride * static_cast<size_t>(mMaxNIn + c);
}

void BlockDriver::SetReady(bool ready) noexcept
{
    mReady.store(ready, std::memory_order_seq_cst);
    if (!ready)
        WaitForBlocksInProgress();
}

// Reading 0 also acquires the block's release decrement, so its scratch writes are finished before
// Prepare reuses the memory.
void BlockDriver::WaitForBlocksInProgress() const noexcept
{
    // Only a host that processes while it sets up gets here with a block in
    // progress; a block is short, so yielding is enough.
    while (mBlocksInProgress.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

} // namespace iplug
