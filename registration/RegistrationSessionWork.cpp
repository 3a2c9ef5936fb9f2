// TRegistrationSession: the work as a whole, captured for a work file and
// put back from one.
#include "registration/RegistrationSession.h"

#include "document/ZavikError.h"

#include <algorithm>

// Fills the picture, the outlines, the current index and snapping. The zoom, offsets, line mode,
// pen choices and relativePath are not set here and keep TWork's defaults.
TWork TRegistrationSession::captureWork() const
{
    TWork work;
    work.blank = m_state.BlankBitmap;
    work.width = m_state.BitmapWidth;
    work.height = m_state.BitmapHeight;
    // A blank picture is described by its size alone, so it gets no path or stamp.
    if (!work.blank) {
        work.absolutePath = m_document.fileName();
        work.stamp = m_stamp;
    }
    work.outlines.reserve(m_outlines.size());
    for (const auto& e : m_outlines) {
        TWorkOutline o;
        o.name = e->outline.name();
        o.label = e->outline.label();
        o.hole = e->outline.hole();
        o.corners = e->outline.cornerPoints();
        o.closing = e->outline.closing();
        o.points.reserve(size_t(e->outline.size()));
        for (int i = 0; i < e->outline.size(); ++i)
            o.points.push_back(e->outline[i]);
        o.commaText = e->comma->text();
        o.assignmentText = e->assignment->text();
        work.outlines.push_back(std::move(o));
    }
    work.current = m_current;
    work.snapping = m_snapping;
    return work;
}

TChanges TRegistrationSession::restoreWork(TBitmap picture, const QString& fileName, const TPictureStamp& stamp,
                                           const TWork& work)
{
    // A blank work brings its own size and the picture argument goes unused. For a file the size
    // of the picture just read counts, even where it differs from the one recorded in the work.
    const int32_t width = work.blank ? work.width : picture.width();
    const int32_t height = work.blank ? work.height : picture.height();
    // Checked before anything changes: a picture of another size than the
    // work's must still hold every point (the corners of its pixels count).
    for (const TWorkOutline& o : work.outlines)
        for (const TOutlinePoint& p : o.points)
            if (p.at.X < 0 || p.at.Y < 0 || p.at.X > width || p.at.Y > height)
                throw ZavikError(QStringLiteral("Punt %1,%2 van omtrek %3 ligt buiten de afbeelding van %4 x %5 pixels")
                                     .arg(p.at.X)
                                     .arg(p.at.Y)
                                     .arg(o.name)
                                     .arg(width)
                                     .arg(height),
                                 QStringLiteral("Point %1,%2 of outline %3 lies outside the picture of %4 x %5 pixels")
                                     .arg(p.at.X)
                                     .arg(p.at.Y)
                                     .arg(o.name)
                                     .arg(width)
                                     .arg(height));
    // With three outlines, current may be 0, 1 or 2. This is the last check that throws here
    // before the session is touched.
    if (work.outlines.empty() || work.current < 0 || work.current >= int(work.outlines.size()))
        throw ZavikError(QStringLiteral("Het werk heeft geen omtrek"), QStringLiteral("The work has no outline"));

    endEditing();
    TChanges changes;
    if (work.blank) {
        m_document.newBlank(width, height);
        m_stamp = TPictureStamp();
        changes = startRun(true);
    } else {
        // The picture is moved from here on, which is why width and height were read from it
        // earlier.
        m_document.adopt(std::move(picture), fileName);
        m_stamp = stamp;
        changes = startRun(false);
    }

    // Both counters are rebuilt from the restored points. Orders 1, 2 and 5 with a closing of
    // order 6 leave m_nextOrder at 7, so the next click sorts after everything restored; m_shares
    // ends at the highest share found.
    m_nextOrder = 1;
    m_shares = 0;
    for (size_t k = 0; k < work.outlines.size(); ++k) {
        const TWorkOutline& w = work.outlines[k];
        // The first outline takes over the entry that must exist after startRun; only later ones
        // add an entry.
        if (k > 0)
            m_outlines.push_back(makeEntry(w.name));
        TEntry& e = *m_outlines.back();
        e.outline.clear();
        e.outline.setName(w.name);
        e.outline.setLabel(w.label);
        e.outline.setHole(w.hole);
        e.outline.setCornerPoints(w.corners);
        e.outline.setClosing(w.closing);
        for (const TOutlinePoint& p : w.points) {
            e.outline.append(p);
            m_nextOrder = std::max(m_nextOrder, p.order + 1);
            m_shares = std::max(m_shares, p.share);
        }
        if (w.closing)
            m_nextOrder = std::max(m_nextOrder, w.closing->order + 1);
        e.comma->setText(w.commaText);
        e.assignment->setText(w.assignmentText);
    }
    m_snapping = work.snapping;
    // Comes after the loop because the index refers to the full list of outlines.
    changes |= makeCurrent(work.current);

    // The picture as the clicks left it: the original where lines run is
    // kept for later edits, then every drawn segment is drawn whole in the
    // order it was drawn, as the clicks drew them.
    TOriginalPixels::TTiles tiles;
    // Pairs a segment with its order so that segments of different outlines can be sorted
    // together.
    struct TDue {
        uint64_t order;
        TOutlineSegment segment;
    };
    std::vector<TDue> due;
    for (int o = 0; o < outlineCount(); ++o) {
        const TOutline& outline = outlineAt(o);
        for (int i = 1; i < outline.segmentEnd(); ++i) {
            // A segment that was not drawn adds neither tiles nor a line.
            if (!outline.segmentDrawn(i))
                continue;
            const TOutlineSegment s = outline.segment(i);
            due.push_back(TDue{s.order, s});
            const TOriginalPixels::TTiles line = m_original.tilesOfLine(s.from, s.to, s.pen.width);
            tiles.insert(tiles.end(), line.begin(), line.end());
        }
    }
    // Lines that cross or touch share tiles, and unique drops only neighbouring duplicates, hence
    // the sort first: 3, 1, 3 becomes 1, 3, 3 and then 1, 3.
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    TBitmap& bitmap = m_document.picture();
    // Must run before the drawing loop, or the pixels kept as original would already contain the
    // lines.
    m_original.keep(bitmap.image(), tiles);
    // Orders run across outlines: with 1 and 4 in one outline and 2 and 3 in another, the lines
    // are drawn 1, 2, 3, 4, so a later line covers an earlier one where they cross. Equal orders
    // keep the sequence of the outlines.
    std::stable_sort(due.begin(), due.end(), [](const TDue& a, const TDue& b) { return a.order < b.order; });
    for (const TDue& d : due)
        DrawPenLine(bitmap, d.segment.from, d.segment.to, d.segment.pen);
    changes.pixels = m_original.regionOf(tiles);
    changes.repaint = true;
    changes.outline = true;
    changes.pictureReplaced = true;
    return changes;
}
