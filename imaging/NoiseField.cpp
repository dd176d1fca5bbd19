/*
 * Adds random noise to an image's colour or alpha, or speckles it with an ink colour, row by row
 * from stored seeds. A Make function resets the field, stores its settings and draws one set of
 * seeds per noise row; the matching Apply function then turns them into masks and values and
 * writes the destination. Make must come first, since Apply does nothing until the field is ok.
 * Because a row depends only on its own seeds, RunNoiseRows may run rows in any order or on
 * several threads with the same result. When there is nothing to add or a row buffer cannot be
 * had, the source is copied instead.
 */
#include "imaging/NoiseField.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/HostCalls.h"
#include "imaging/JobBatch.h"
#include "imaging/NoiseKernels.h"
#include "imaging/NoiseRowGenerators.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "imaging/ReferenceRandom.h"
#include "imaging/RowKernels.h"
#include "imaging/SpanTable.h"
#include "port/TryAllocate.h"

namespace {

// Decides which seed arrays Finish allocates: three colour arrays for Colour, one value array for
// the other two, and a mask array for each kind.
enum class NoiseKind { Colour, Alpha, Ink };

// Nulls the pointers after deleting, so a second call, or the destructor after it, has nothing
// left to delete.
void FreeSeeds(NoiseField* f)
{
    delete[] f->maskSeeds;
    delete[] f->redSeeds;
    delete[] f->greenSeeds;
    delete[] f->blueSeeds;
    delete[] f->valueSeeds;
    f->maskSeeds = f->redSeeds = f->greenSeeds = f->blueSeeds = f->valueSeeds = nullptr;
}

// Drops the seed pointers without freeing them, so on a field in use FreeSeeds has to run first.
// The constructor calls it alone because its pointers hold nothing yet.
void ClearFields(NoiseField* f)
{
    f->source = f->destination = nullptr;
    f->choosers[0] = f->choosers[1] = nullptr;
    f->chooserCount = f->activeCount = 0;
    f->lastActive = -1;
    f->pixelFraction = 0.0f;
    f->seed = 0;
    f->amountRed = f->amountGreen = f->amountBlue = 0;
    f->alphaAmount = f->alphaOffset = 0;
    f->minOpacity = f->maxOpacity = f->opacityRange = 0;
    f->inkMode = 0;
    f->inkColour = 0xFF000000u;
    f->linked = f->clip = false;
    f->noiseColumns = f->noiseRows = 0;
    f->width = f->height = 0;
    f->rowRatio = f->stride = 0;
    f->maskSeeds = f->redSeeds = f->greenSeeds = f->blueSeeds = f->valueSeeds = nullptr;
    f->ok = false;
    f->threshold = 0;
    f->action = 0;
    f->chooserMask = f->chooserScale = false;
}

// Makes a field reusable: the old seeds are released and every setting returns to its default
// before the new ones go in. Since ok is cleared too, a Make that stops early cannot leave an
// earlier set-up looking usable.
void StoreCommon(NoiseField* f, PixWorld* source, PixWorld* destination, float pixelFraction, int32_t seed,
                 int32_t noiseRows, int32_t noiseColumns, PixelChooser* const* choosers, int32_t chooserCount)
{
    FreeSeeds(f);
    ClearFields(f);
    f->source = source;
    f->destination = destination;
    f->pixelFraction = pixelFraction;
    f->seed = seed;
    f->noiseRows = noiseRows;
    f->noiseColumns = noiseColumns;
    // The record holds two choosers; the filters pass one.
    f->chooserCount = choosers == nullptr ? 0 : std::max(0, std::min(chooserCount, NoiseField::kMaxChoosers));
    for (int32_t i = 0; i < f->chooserCount; ++i)
        f->choosers[i] = choosers[i];
    // The size comes from the destination alone. Without one, width and height stay 0 and Finish
    // stops before marking the field ok.
    if (destination != nullptr) {
        f->width = destination->bounds.right - destination->bounds.left;
        f->height = destination->bounds.bottom - destination->bounds.top;
    }
    // The fraction becomes a cut-off on a scale of 32768, running the other way: 0.25 gives 24576
    // and 1.0 gives 0.
    f->threshold = int32_t((1.0 - double(pixelFraction)) * 32768.0);
}

bool IsActive(const PixelChooser* c) { return c != nullptr && !c->selectAll; }

// Counted, so a test can make it fail; the field then stays not ok.
int32_t* NewSeeds(int32_t count) { return TryNewArray<int32_t>(size_t(count)); }

// Completes a field whose settings are already stored. Each early return leaves ok false. Once ok
// is true, source and destination are non-null, the size is at least one pixel and all the seed
// arrays of this kind exist, which the Apply functions rely on without checking again.
void Finish(NoiseField* f, NoiseKind kind)
{
    for (int32_t i = 0; i < f->chooserCount; ++i) {
        if (IsActive(f->choosers[i])) {
            ++f->activeCount;
            f->lastActive = i;
            // The tables are built here, on the calling thread, so that the row jobs only have to
            // read them.
            f->choosers[i]->BuildSpanTable(0);
        }
    }
    f->chooserMask = f->chooserScale = f->activeCount > 0;

    // Every row of the destination needs a noise row, and the divisions below need a pixel.
    if (f->source == nullptr || f->width < 1 || f->height < 1 || f->noiseRows < 1 || f->noiseColumns < 1)
        return;

    const int32_t n = f->noiseRows;
    f->maskSeeds = NewSeeds(n);
    bool allocated = f->maskSeeds != nullptr;
    if (kind == NoiseKind::Colour) {
        f->redSeeds = NewSeeds(n);
        f->greenSeeds = NewSeeds(n);
        f->blueSeeds = NewSeeds(n);
        allocated = allocated && f->redSeeds && f->greenSeeds && f->blueSeeds;
    } else {
        f->valueSeeds = NewSeeds(n);
        allocated = allocated && f->valueSeeds;
    }
    // Arrays that were obtained stay in the field and are freed by the next Make or by the
    // destructor.
    if (!allocated)
        return;

    // One sequence from the seed for every row's seeds, in a fixed order: this order is what a
    // saved effect's noise looks like.
    ReferenceRandom& g = ThreadReferenceRandom();
    g.Seed(uint32_t(f->seed));
    // A colour field draws mask, red, green, blue for row 0, then the same four for row 1. The
    // mask seed is drawn even when no mask will be used, and green and blue even when the channels
    // are linked, so changing those settings leaves the other seeds as they were.
    for (int32_t i = 0; i < n; ++i) {
        f->maskSeeds[i] = g.Next();
        if (kind == NoiseKind::Colour) {
            f->redSeeds[i] = g.Next();
            f->greenSeeds[i] = g.Next();
            f->blueSeeds[i] = g.Next();
        } else {
            f->valueSeeds[i] = g.Next();
        }
    }

    // Whole-number division keeps seed indices in range: 1080 noise rows over 540 image rows give
    // 2, so row 539 reads seed 1078. Fewer noise rows than image rows give 0, and every row then
    // reads seed 0.
    f->rowRatio = f->noiseRows / f->height;
    f->stride = f->noiseColumns / f->width;
    if (kind == NoiseKind::Ink && f->minOpacity > f->maxOpacity) {
        // A reversed range means one opacity everywhere, whether or not a chooser scales it.
        f->minOpacity = f->maxOpacity;
        f->opacityRange = 0;
    }
    f->ok = true;
}

// One such chooser is enough for the Apply functions to fall back to a plain copy. Null entries
// are skipped.
bool AnyChoosesNothing(const NoiseField* f)
{
    for (int32_t i = 0; i < f->chooserCount; ++i)
        if (f->choosers[i] != nullptr && f->choosers[i]->criterion == kChooseNone)
            return true;
    return false;
}

void CopySource(const NoiseField* f) { f->source->CopyInto(*f->destination); }

// The row buffers of one apply. Value rows are long enough for any chooser's row as well, since
// a chooser scales its own width of entries.
class NoiseRows {
public:
    // Allocation failures do not throw; they clear good, which has to be checked before any row is
    // made. The destructor copes with a partly filled object because the pointers start as null.
    NoiseRows(const NoiseField* f, int valueRows, bool copyRow = false) : field(f)
    {
        length = f->width;
        for (int32_t i = 0; i < f->chooserCount; ++i)
            if (f->choosers[i] != nullptr)
                length = std::max(length, f->choosers[i]->width);
        mask = new (std::nothrow) uint8_t[size_t(length)];
        // The trailing parentheses zero the array. TableRow hands it out as a row of weights, so
        // nothing may write to it.
        zeros = new (std::nothrow) int32_t[size_t(length)]();
        good = mask != nullptr && zeros != nullptr;
        if (copyRow) {
            sourceRow = new (std::nothrow) uint32_t[size_t(f->width)];
            good = good && sourceRow != nullptr;
        }
        for (int i = 0; i < valueRows; ++i) {
            values[i] = new (std::nothrow) int32_t[size_t(length)];
            good = good && values[i] != nullptr;
        }
    }
    ~NoiseRows()
    {
        delete[] mask;
        delete[] zeros;
        delete[] sourceRow;
        for (int32_t* v : values)
            delete[] v;
    }

    // The weights of row y of a chooser's table; a chooser without a table for the row weighs 0.
    const int32_t* TableRow(const PixelChooser* c, int32_t y) const
    {
        const SpanTable* t = c->weightTable;
        // The stride test matters because the mask kernels are given the field's width: a narrower
        // table would be read past the end of its row. The zero row is at least that wide.
        if (!c->tableValid || t == nullptr || !t->ok || y >= t->rows || t->stride < field->width)
            return zeros;
        return t->Row(y);
    }

    // Fills the mask for one row. k selects the seed and y the choosers' weights; they differ
    // whenever rowRatio is not 1.
    void MakeMask(int32_t y, int32_t k) const
    {
        const NoiseField* f = field;
        const int32_t seed = f->maskSeeds[k];
        if (!f->chooserMask) {
            RandomRowMask(mask, seed, f->width, f->stride, f->threshold);
        } else if (f->activeCount == 1) {
            RandomRowMaskWeighted(mask, seed, f->width, f->stride, f->threshold,
                                  TableRow(f->choosers[f->lastActive], y));
        } else {
            // More than one active chooser means both slots are active, so indices 0 and 1 can be
            // used directly.
            RandomRowMaskWeighted2(mask, seed, f->width, f->stride, f->threshold, TableRow(f->choosers[0], y),
                                   TableRow(f->choosers[1], y));
        }
    }

    // Applies the active choosers' weights to v in place, one after the other. Choosers that
    // select everything are skipped, as they are when the active ones are counted.
    void Scale(int32_t* v, int32_t y) const
    {
        if (!field->chooserScale)
            return;
        for (int32_t i = 0; i < field->chooserCount; ++i)
            if (IsActive(field->choosers[i]))
                field->choosers[i]->ApplyWeightsToRow(v, y);
    }

    NoiseRows(const NoiseRows&) = delete;
    NoiseRows& operator=(const NoiseRows&) = delete;

    const NoiseField* field;
    int32_t length = 0;
    // Holds no meaningful values until MakeMask has run for the row, so only the masked kernels
    // may be given it.
    uint8_t* mask = nullptr;
    int32_t* zeros = nullptr;
    int32_t* values[3] = {nullptr, nullptr, nullptr};
    uint32_t* sourceRow = nullptr;  // the source row kept apart from a destination that is the source
    bool good = false;
};

// A band never thinner than this: thin bands cost more in hand-overs than their rows.
const int32_t kMinBandRows = 8;

// A linked colour row walks one sequence for its values instead of three, and an ink row at one
// opacity none: each form learns its own cost.
WorkCost gColourCost[2];  // by linked
WorkCost gAlphaCost;
WorkCost gInkCost[2];     // by an opacity per pixel

// row(rows, y) for every row of the destination. Rows take nothing from the rows before them (each
// reseeds from its own seeds, and the choosers' tables are built when the field is made), so on
// the host's pool, when it pays, they run in bands, each thread with its own row buffers. False,
// with nothing run, when a row buffer cannot be allocated.
template <class Row>
bool RunNoiseRows(Host* host, WorkCost& cost, const NoiseField* f, int valueRows, bool copyRow, const Row& row)
{
    WorkerPool* pool = host != nullptr ? GetHostCalls().workerPool(host) : nullptr;
    // Below 16 rows there could not be two bands of the minimum height, so the rows run here with
    // one set of buffers.
    if (pool == nullptr || f->height < 2 * kMinBandRows) {
        NoiseRows rows(f, valueRows, copyRow);
        if (!rows.good)
            return false;
        for (int32_t y = 0; y < f->height; ++y)
            row(rows, y);
        return true;
    }
    // The pixel count is formed in 64 bits so that a large image cannot overflow it.
    JobBatch batch(pool, cost, int64_t(f->height) * f->width);
    const int32_t shares = batch.Shares();
    using OwnedRows = std::unique_ptr<NoiseRows>;
    std::unique_ptr<OwnedRows[]> buffers(new (std::nothrow) OwnedRows[size_t(shares)]);
    if (buffers == nullptr)
        return false;
    // All buffers are obtained before any row runs, so a failure returns with the destination
    // untouched and the caller can still copy the source.
    for (int32_t i = 0; i < shares; ++i) {
        buffers[size_t(i)].reset(new (std::nothrow) NoiseRows(f, valueRows, copyRow));
        if (buffers[size_t(i)] == nullptr || !buffers[size_t(i)]->good)
            return false;
    }
    const int32_t rows = f->height;
    // More bands than shares lets a share that finishes early take another. With 100 rows and 4
    // shares, the minimum height allows 12 bands and the shares 16, so 12 are used.
    const int32_t bands = batch.HasPool() ? std::min(rows / kMinBandRows, 4 * shares) : 1;
    batch.RunChunks(shares, bands, [&](int32_t share, int32_t k) {
        // Each band ends where the next begins, so no row is lost or done twice: with 100 rows in
        // 12 bands, band 2 covers rows 16 to 24 and band 3 starts at 25. The 64-bit product keeps
        // large heights from overflowing.
        const int32_t from = int32_t(int64_t(rows) * k / bands), to = int32_t(int64_t(rows) * (k + 1) / bands);
        for (int32_t y = from; y < to; ++y)
            row(*buffers[size_t(share)], y);
    });
    return true;
}

} // namespace

// The seed pointers must be null before the first Make, because StoreCommon starts by deleting
// them.
NoiseField::NoiseField() { ClearFields(this); }

NoiseField::~NoiseField() { FreeSeeds(this); }

void MakeColorNoiseField(NoiseField* f, PixWorld* source, PixWorld* destination, float pixelFraction,
                         float amountRed, float amountGreen, float amountBlue, bool linked, bool clip, int32_t seed,
                         int32_t noiseRows, int32_t noiseColumns, PixelChooser* const* choosers,
                         int32_t chooserCount)
{
    // StoreCommon has to come first, as it resets the amounts set below, and Finish last, as it
    // marks the field ok.
    StoreCommon(f, source, destination, pixelFraction, seed, noiseRows, noiseColumns, choosers, chooserCount);
    // Amounts lose their fraction, so 0.9 becomes 0. If all three end up as 0, ApplyColorNoise
    // only copies the source.
    f->amountRed = int32_t(amountRed);
    f->amountGreen = int32_t(amountGreen);
    f->amountBlue = int32_t(amountBlue);
    f->linked = linked;
    f->clip = clip;
    Finish(f, NoiseKind::Colour);
}

void MakeAlphaNoiseField(NoiseField* f, PixWorld* source, PixWorld* destination, float pixelFraction,
                         float alphaAmount, float alphaOffset, uint8_t action, int32_t seed, int32_t noiseRows,
                         int32_t noiseColumns, PixelChooser* const* choosers, int32_t chooserCount)
{
    // The order is the same as for colour noise: reset, then the kind's own settings, then Finish.
    StoreCommon(f, source, destination, pixelFraction, seed, noiseRows, noiseColumns, choosers, chooserCount);
    f->alphaAmount = int32_t(alphaAmount);
    f->alphaOffset = int32_t(alphaOffset);
    f->action = action;
    Finish(f, NoiseKind::Alpha);
}

void MakeInkNoiseField(NoiseField* f, PixWorld* source, PixWorld* destination, float pixelFraction,
                       uint32_t inkColour, int32_t minOpacity, int32_t maxOpacity, uint8_t inkMode, int32_t seed,
                       int32_t noiseRows, int32_t noiseColumns, PixelChooser* const* choosers,
                       int32_t chooserCount)
{
    StoreCommon(f, source, destination, pixelFraction, seed, noiseRows, noiseColumns, choosers, chooserCount);
    f->inkColour = inkColour;
    f->minOpacity = minOpacity;
    f->maxOpacity = maxOpacity;
    // This may be negative for now. With a minimum of 200 and a maximum of 50 it is -150, until
    // Finish sets the minimum to 50 and the range to 0.
    f->opacityRange = maxOpacity - minOpacity;
    f->inkMode = inkMode;
    Finish(f, NoiseKind::Ink);
}

// Writes the noisy image into the destination, one call per row to an unmasked or masked kernel. A
// field that is not ok leaves the destination as it was, without even a copy.
void ApplyColorNoise(NoiseField* f, Host* host)
{
    if (!f->ok)
        return;
    if (f->pixelFraction == 0.0f || (f->amountRed == 0 && f->amountGreen == 0 && f->amountBlue == 0) ||
        AnyChoosesNothing(f)) {
        CopySource(f);
        return;
    }
    // At fraction 1 with no active chooser, no mask is made and the unmasked kernels run.
    const bool masked = f->pixelFraction < 1.0f || f->chooserMask;
    WorkCost& cost = gColourCost[f->linked ? 1 : 0];
    const bool ran = RunNoiseRows(host, cost, f, 3, false, [f, masked](const NoiseRows& rows, int32_t y) {
        // Below the image height times rowRatio, and so within the seed arrays.
        const int32_t k = y * f->rowRatio;
        if (masked)
            rows.MakeMask(y, k);
        int32_t* vr = rows.values[0];
        int32_t* vg = rows.values[1];
        int32_t* vb = rows.values[2];
        RandomRowOffsets(vr, f->redSeeds[k], f->width, f->stride);
        rows.Scale(vr, y);
        // Linked channels share the single row vr, each with its own amount; vg and vb stay
        // unfilled and must not be read.
        if (!f->linked) {
            RandomRowOffsets(vg, f->greenSeeds[k], f->width, f->stride);
            rows.Scale(vg, y);
            RandomRowOffsets(vb, f->blueSeeds[k], f->width, f->stride);
            rows.Scale(vb, y);
        }
        const uint32_t* src = f->source->PixelRow(y);
        uint32_t* dst = f->destination->PixelRow(y);
        if (f->linked) {
            if (masked)
                AddLinkedNoiseMasked(src, dst, f->width, vr, f->amountRed, f->amountGreen, f->amountBlue, f->clip,
                                     rows.mask);
            else
                AddLinkedNoise(src, dst, f->width, vr, f->amountRed, f->amountGreen, f->amountBlue, f->clip);
        } else {
            if (masked)
                AddColorNoiseMasked(src, dst, f->width, vr, vg, vb, f->amountRed, f->amountGreen, f->amountBlue,
                                    f->clip, rows.mask);
            else
                AddColorNoise(src, dst, f->width, vr, vg, vb, f->amountRed, f->amountGreen, f->amountBlue, f->clip);
        }
    });
    // No row has been written at this point, so the copy gives a complete, noise-free image.
    if (!ran) {
        CopySource(f);
        return;
    }
    // The rows may have run on other threads and in any order, so the seed is looked up again for
    // the last row. It is the one behind that row's final run of values: red when linked,
    // otherwise blue.
    const int32_t last = (f->height - 1) * f->rowRatio;
    LeaveGeneratorAfterRow(f->linked ? f->redSeeds[last] : f->blueSeeds[last], f->width, f->stride);
}

// Follows the same path as ApplyColorNoise with a single row of values. A zero amount alone does
// not stop it, since a non-zero offset still changes alpha.
void ApplyAlphaNoise(NoiseField* f, Host* host)
{
    if (!f->ok)
        return;
    if (f->pixelFraction == 0.0f || (f->alphaAmount == 0 && f->alphaOffset == 0) || AnyChoosesNothing(f)) {
        CopySource(f);
        return;
    }
    const bool masked = f->pixelFraction < 1.0f || f->chooserMask;
    const bool ran = RunNoiseRows(host, gAlphaCost, f, 1, false, [f, masked](const NoiseRows& rows, int32_t y) {
        const int32_t k = y * f->rowRatio;
        if (masked)
            rows.MakeMask(y, k);
        int32_t* v = rows.values[0];
        // Action 2 draws its row from a different generator than the other actions; the weights
        // and the kernels after it are shared.
        if (f->action == 2)
            RandomRowOffsets(v, f->valueSeeds[k], f->width, f->stride);
        else
            RandomRowValues(v, f->valueSeeds[k], f->width, f->stride);
        rows.Scale(v, y);
        const uint32_t* src = f->source->PixelRow(y);
        uint32_t* dst = f->destination->PixelRow(y);
        if (masked)
            AddAlphaNoiseMasked(src, dst, f->width, v, f->alphaAmount, f->alphaOffset, f->action, rows.mask);
        else
            AddAlphaNoise(src, dst, f->width, v, f->alphaAmount, f->alphaOffset, f->action);
    });
    if (!ran) {
        CopySource(f);
        return;
    }
    // The value row is the last thing generated for a row, after the mask, so its seed is the one
    // passed on.
    LeaveGeneratorAfterRow(f->valueSeeds[(f->height - 1) * f->rowRatio], f->width, f->stride);
}

// Paints the ink into the destination and then blends the source over it, using either one opacity
// per pixel or a single one for the whole image.
void ApplyInkNoise(NoiseField* f, Host* host)
{
    if (!f->ok)
        return;
    // Testing the maximum is enough for a reversed range, because Finish has already lowered the
    // minimum to it.
    if (f->pixelFraction == 0.0f || f->maxOpacity == 0 || AnyChoosesNothing(f)) {
        CopySource(f);
        return;
    }
    const bool masked = f->pixelFraction < 1.0f || f->chooserMask;
    // Equal limits still need a value per pixel when a chooser is active, because its weights vary
    // the opacity along the row.
    const bool perPixel = f->minOpacity < f->maxOpacity || f->chooserScale;
    // The ink is painted before the source is blended in: a source row that is the destination
    // row is read from a copy.
    const bool ran = RunNoiseRows(host, gInkCost[perPixel ? 1 : 0], f, 1, true, [=](const NoiseRows& rows, int32_t y) {
        const int32_t k = y * f->rowRatio;
        if (masked)
            rows.MakeMask(y, k);
        const uint32_t* src = f->source->PixelRow(y);
        uint32_t* dst = f->destination->PixelRow(y);
        // The copy has to be taken before the fill below, which would otherwise overwrite the
        // colours the blend still needs. Each share has its own sourceRow, so bands do not disturb
        // one another.
        if (src == dst) {
            std::memcpy(rows.sourceRow, src, size_t(f->width) * 4);
            src = rows.sourceRow;
        }
        if (masked)
            FillInkRowMasked(src, dst, f->width, f->inkColour, rows.mask);
        else
            FillInkRow(src, dst, f->width, f->inkColour);
        if (perPixel) {
            int32_t* v = rows.values[0];
            // The limits are applied as the values are made and the chooser weights afterwards, so
            // a weighted opacity can fall below minOpacity.
            RandomRowScaled(v, f->valueSeeds[k], f->width, f->stride, f->minOpacity, f->opacityRange);
            rows.Scale(v, y);
            if (masked)
                BlendRowsWeightedMasked(src, dst, f->width, v, f->inkMode, rows.mask);
            else
                BlendRowsWeighted(src, dst, f->width, v, f->inkMode);
        } else if (masked) {
            // Here the minimum is not below the maximum and Finish has removed any reversed range,
            // so the two are equal and maxOpacity stands for both.
            BlendRowsOpacityMasked(src, dst, f->width, f->maxOpacity, f->inkMode, rows.mask);
        } else {
            BlendRowsOpacity(src, dst, f->width, f->maxOpacity, f->inkMode);
        }
    });
    if (!ran) {
        CopySource(f);
        return;
    }
    const int32_t last = (f->height - 1) * f->rowRatio;
    // Follows what the last row generated: values come after the mask, so they take precedence.
    // With one opacity and no mask, the rows used no random numbers and nothing is passed on.
    if (perPixel)
        LeaveGeneratorAfterRow(f->valueSeeds[last], f->width, f->stride);
    else if (masked)
        LeaveGeneratorAfterRow(f->maskSeeds[last], f->width, f->stride);
}
