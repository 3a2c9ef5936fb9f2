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

// The box's area in its own units (see TState::unit).
constexpr double UnitsInBox = 90000.0;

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
    // One direction of the cells: the box's pixels along it and the cells
    // they make. A cell's side is the box's side over the cells, whatever
    // the picture's size: below a pixel in small boxes, many pixels in
    // large ones.
    struct TAxis {
        double side = 1; // pixels to a cell's side
        int count = 0;   // the box's cells
        // For each pixel of the box, the cells it stands for: those whose
        // middle lies in it, else the one its middle lies in.
        std::vector<int32_t> first, last;
        void make(int pixels, int cells);
    };
    TAxis ax, ay;
    // The side of the box's unit, in pixels: the costs of the cut are
    // reckoned per unit of area and of length of a box of some 90,000 of
    // them, so that the same photo cut at any size gives the same cut.
    float unit = 1;
    int block = 1; // the side of the band's blocks, in pixels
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
    // What the latest stroke may change, by box pixel: 0 free, 1 held in
    // the object, 2 held out of it (empty: nothing held). A stroke of the
    // object keeps all the object there was, and one of the surroundings
    // takes away only from the part of the object it touches: a stroke
    // never makes the object worse away from it.
    std::vector<uint8_t> hold;
    // The box's cells the latest stroke reached (2) and those beside them
    // (1); the cells reached teach the colours of its side.
    std::vector<uint8_t> reached;
    bool reachedSide = false;
    // What each stroke changed, to take it back exactly: the colour models,
    // their costs, the cut and the object before it.
    struct TBefore {
        TGmm objectModel, restModel;
        std::vector<float> toSource, toSink;
        std::vector<uint8_t> cellLabel, mask, object, hold, reached;
        bool reachedSide;
        QList<TMaskOutline> outlines;
    };
    std::vector<TBefore> history;
    QList<TMaskOutline> outlines;
    bool cancelled = false;
    bool made = false; // the cut from the box was finished, not given up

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
    TBefore before() const { return TBefore{objectModel, restModel, toSource, toSink, cellLabel, mask, object, hold, reached, reachedSide, outlines}; }
    void restore(TBefore&& b)
    {
        objectModel = b.objectModel;
        restModel = b.restModel;
        toSource = std::move(b.toSource);
        toSink = std::move(b.toSink);
        cellLabel = std::move(b.cellLabel);
        mask = std::move(b.mask);
        object = std::move(b.object);
        hold = std::move(b.hold);
        reached = std::move(b.reached);
        reachedSide = b.reachedSide;
        outlines = std::move(b.outlines);
    }
    // What an operation changes, to be put back when it is given up.
    struct TSnapshot {
        TBefore state;
        QList<TCutoutStroke> strokes;
        std::vector<TBefore> history;
    };
    TSnapshot snapshot() const { return TSnapshot{before(), strokes, history}; }
    void restore(TSnapshot&& b)
    {
        restore(std::move(b.state));
        strokes = std::move(b.strokes);
        history = std::move(b.history);
        ++strokesChanged;
    }

    // Whether the cells are larger than pixels: cut again at full
    // resolution in a band round their boundary.
    bool banded() const { return ax.side > 1 || ay.side > 1; }
    // Each pixel of the box (its index) with each cell it stands for (the
    // cell's among the box's cells).
    template <typename F>
    void forPixelCells(F f) const
    {
        const int w = box.width();
        for (int y = 0; y < box.height(); ++y)
            for (int j = ay.first[size_t(y)]; j <= ay.last[size_t(y)]; ++j)
                for (int x = 0; x < w; ++x)
                    for (int i = ax.first[size_t(x)]; i <= ax.last[size_t(x)]; ++i)
                        f(size_t(y) * w + size_t(x), size_t(j) * cw + size_t(i));
    }
    int cellIndex(int i, int j) const { return (j - cells.top()) * cells.width() + (i - cells.left()); }
    bool inBoxCells(int i, int j) const { return i >= 0 && j >= 0 && i < cw && j < ch; }

    void makeCells();
    void learnAndCut();
    // Whether the cut crosses most of the box both ways, and the cut made
    // again with the object favoured where it does not.
    bool spansBox() const;
    void holdToBox();
    bool learn(bool skipMixed);
    std::vector<TColour> ringColours;
    bool thinRing = false; // the box's outer cells stand in for the ring
    void cutCells(bool fresh);
    void refineBand();
    // The parts of the cut kept: from the box alone, those the box tells
    // (`previous` null); after a stroke, those that hold some of the
    // object before it (`previous`) or an object stroke.
    void findObject(const std::vector<uint8_t>* previous = nullptr);
    // What the stroke just added may change (`hold`), from the object
    // before it.
    void holdFor(const TCutoutStroke& stroke);
    std::vector<uint8_t> strokeMask(const QList<TCutoutStroke>& list, bool object) const;
    void paintStroke(std::vector<uint8_t>& into, const TCutoutStroke& stroke, uint8_t value) const;
    // The box's pixels the strokes mark as the object (true) or not, made
    // again only when the strokes change.
    const std::vector<uint8_t>& marked(bool object);
    // The same for the cells: those holding a marked pixel.
    const std::vector<uint8_t>& markedCells(bool object);
    std::vector<uint8_t> marks[2], markCells[2];
    int64_t strokesChanged = 0, marksMade = -1;
};
