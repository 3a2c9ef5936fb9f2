#pragma once
// What a cut-out holds between its operations, shared by the files that do
// its jobs: Cutout.cpp the cells, their colours learnt and cut, and the
// strokes; CutoutBand.cpp the cut at full resolution in a band round the
// cells' boundary; CutoutParts.cpp the parts of the cut kept as the object.
#include "outline/Cutout.h"
#include "outline/CutoutColours.h"
#include "outline/MaxFlow.h"

#include <QImage>
#include <cmath>
#include <numbers>

namespace cutout {

// The weight of the links between neighbours against the colour costs, as
// in the literature on cutting objects from a box.
constexpr float Gamma = 50.0f;
// A pixel a stroke marks is held to its side by this: more than all its
// links together can ever cost.
constexpr float Hard = 1.0e6f;

// The eight neighbours, four of them forward: each link is made once.
constexpr int Forward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// The link between two neighbours: strong where their colours are alike.
inline float Link(float beta, float squared, bool diagonal)
{
    return Gamma * std::exp(-beta * squared) * (diagonal ? float(std::numbers::sqrt2 / 2) : 1.0f);
}

// Thrown inside the cut when its cancel flag is set, caught where the
// public operation began.
struct TGivenUp {};

} // namespace cutout

struct TCutout::TState {
    using TColour = cutout::TColour;
    using TGmm = cutout::TGmm;
    QImage image;
    QRect box;
    TCutoutOptions options;
    int s = 1;        // full pixels to a cell's side
    QRect cells;      // the cells of the box and a ring round it, in cell units; the box's cells from (0, 0)
    int cw = 0, ch = 0; // the box's cells
    std::vector<TColour> colour; // of every cell of `cells`, a mean
    std::vector<uint8_t> valid;  // cells within the picture
    TGmm objectModel, restModel;
    float betaCoarse = 0, betaFull = 0;
    std::vector<float> toSource, toSink; // the box cells' colour costs, learnt
    std::unique_ptr<TMaxFlow> graph;     // the cut of the cells
    std::vector<uint8_t> cellLabel;      // the box's cells: 1 in the object
    std::vector<uint8_t> mask;           // the box's pixels: 1 in the object
    std::vector<uint8_t> object;         // the box's pixels in the outlines' object
    QList<TCutoutStroke> strokes;
    // What each stroke changed, to take it back exactly: the colour models,
    // their costs and the cells' cut before it.
    struct TBefore {
        TGmm objectModel, restModel;
        std::vector<float> toSource, toSink;
        std::vector<uint8_t> cellLabel;
    };
    std::vector<TBefore> history;
    QList<TMaskOutline> outlines;
    bool cancelled = false;
    bool made = false; // the cut from the box was finished, not given up
    // The cells' graph no longer matches the strokes (an operation was
    // given up halfway): made again before it is next used.
    bool graphStale = false;

    // Gives up the operation under way when the cancel flag is set.
    void check() const
    {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed))
            throw cutout::TGivenUp();
    }
    void solve(TMaxFlow& flow) const
    {
        flow.setCancel(options.cancel);
        flow.solve();
        if (flow.cancelled())
            throw cutout::TGivenUp();
    }
    // What an operation changes, to be put back when it is given up.
    struct TSnapshot {
        TGmm objectModel, restModel;
        std::vector<float> toSource, toSink;
        std::vector<uint8_t> cellLabel, mask, object;
        QList<TCutoutStroke> strokes;
        std::vector<TBefore> history;
        QList<TMaskOutline> outlines;
    };
    TSnapshot snapshot() const
    {
        return TSnapshot{objectModel, restModel, toSource, toSink, cellLabel, mask, object, strokes, history, outlines};
    }
    void restore(TSnapshot&& before)
    {
        objectModel = before.objectModel;
        restModel = before.restModel;
        toSource = std::move(before.toSource);
        toSink = std::move(before.toSink);
        cellLabel = std::move(before.cellLabel);
        mask = std::move(before.mask);
        object = std::move(before.object);
        strokes = std::move(before.strokes);
        history = std::move(before.history);
        outlines = std::move(before.outlines);
        ++strokesChanged;
        graphStale = true;
        std::fill(node.begin(), node.end(), -1);
    }

    int cellIndex(int i, int j) const { return (j - cells.top()) * cells.width() + (i - cells.left()); }
    bool inBoxCells(int i, int j) const { return i >= 0 && j >= 0 && i < cw && j < ch; }

    void makeCells();
    void learnAndCut();
    bool learn(bool skipMixed);
    std::vector<TColour> ringColours;
    void cutCells(bool fresh);
    void refineBand();
    void findObject();
    std::vector<uint8_t> strokeMask(const QList<TCutoutStroke>& list, bool object) const;
    // The box's pixels the strokes mark as the object (true) or not, made
    // again only when the strokes change.
    const std::vector<uint8_t>& marked(bool object);
    // The same for the cells: those holding a marked pixel.
    const std::vector<uint8_t>& markedCells(bool object);
    std::vector<uint8_t> marks[2], markCells[2];
    int64_t strokesChanged = 0, marksMade = -1;
    // The band's node of each box pixel, -1 outside it: kept from cut to cut.
    std::vector<int32_t> node;
    void markStrokeCells(const TCutoutStroke& stroke);
};
