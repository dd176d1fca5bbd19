// The fast form of OneDConvolution for wide symmetric kernels without negative weights: the kernel
// is split into nested boxes about its middle tap ("steps"), and a line keeps one running total,
// so a pixel costs one entering and one leaving pixel per step whatever the kernel's width. Writes
// only the area's pixels of each line.
#pragma once
#include "filters/convolution/OneDConvolution.h"
#include "imaging/BoxSumPass.h"

#include <memory>

class SteppedConvolution : public OneDConvolution {
public:
    static constexpr int32_t kMaxSteps = 50;

    // A kernel without taps makes an object without steps or tables, on which no pass runs.
    SteppedConvolution(Host* host, ConvolutionKernel* kernel, Rect area, bool alphaWeighted);
    ~SteppedConvolution() override;

    // The base pass, only with at most 50 steps.
    void ConvolveRows(PixWorld* source, PixWorld* destination);
    void ConvolveColumns(PixWorld* source, PixWorld* destination);
    // A pass would run: some steps, and not more than 50.
    bool CanRun() const { return stepCount > 0 && stepCount <= kMaxSteps; }

    void ConvolveRow(PixWorld* source, PixWorld* destination, int32_t row) override;
    void ConvolveColumn(PixWorld* source, PixWorld* destination, int32_t column) override;
    // Many lines at a time through the box-sum passes where they take the kernel.
    void ConvolveRowBand(PixWorld* source, PixWorld* destination, int32_t first, int32_t end) override;
    void ConvolveColumnBand(PixWorld* source, PixWorld* destination, int32_t first, int32_t end) override;

    int32_t stepCount = 0;
    int32_t* stepWeights = nullptr;
    int32_t* stepStarts = nullptr;
    int32_t* stepEnds = nullptr;

private:
    // The line from area index a0 up to a1 - 1, n pixels long.
    void ConvolveLinePlain(PixelLine in, PixelLine out, int32_t n, int32_t a0, int32_t a1) const;
    void ConvolveLineAlphaWeighted(PixelLine in, PixelLine out, int32_t n, int32_t a0, int32_t a1) const;

    void PreparePass(int32_t length) override;
    // The normalisation of every position of a line n long, made for the pass; null when memory
    // is out.
    const OutputScale* EdgeScales(int32_t n) const;

    // Every step weight fits 16 bits, so the vector loop may run.
    bool mNarrowWeights = false;
    // The box-sum passes can run the steps.
    bool mBoxSums = false;
    BoxStep mBoxSteps[kMaxSteps] = {};
    std::unique_ptr<OutputScale[]> mScales;
    int32_t mScaledLength = -1;
};
