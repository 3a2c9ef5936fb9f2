/*
 * Compares works field by field and sums up what their outlines hold.
 */
#include "registration/Work.h"

namespace {

bool SameClosing(const std::optional<TClosing>& a, const std::optional<TClosing>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Two absent closings are equal, and the test of a comes first so that neither is dereferenced
    // when empty.
    return !a || (a->pen.color == b->pen.color && a->pen.width == b->pen.width && a->drawn == b->drawn
                  && a->order == b->order);
}

} // namespace

bool operator==(const TWorkOutline& a, const TWorkOutline& b)
{
    return a.name == b.name && a.label == b.label && a.hole == b.hole && a.corners == b.corners && SameClosing(a.closing, b.closing) && a.points == b.points
        && a.commaText == b.commaText && a.assignmentText == b.assignmentText;
}

// A field added to TWork must be added here as well, or works differing only in it compare equal.
bool operator==(const TWork& a, const TWork& b)
{
    return a.blank == b.blank && a.width == b.width && a.height == b.height && a.relativePath == b.relativePath
        && a.absolutePath == b.absolutePath && a.stamp == b.stamp && a.workFile == b.workFile && a.outlines == b.outlines && a.current == b.current
        && a.zoomIndex == b.zoomIndex && a.xOffset == b.xOffset && a.yOffset == b.yOffset
        && a.edgeRelative == b.edgeRelative && a.cross == b.cross && a.lineMode == b.lineMode
        && a.snapping == b.snapping && a.penColorIndex == b.penColorIndex && a.penWidthIndex == b.penWidthIndex;
}

bool TWork::hasContent() const
{
    // A name, label, hole or closing alone does not count as content.
    for (const TWorkOutline& o : outlines)
        if (!o.points.empty() || !o.commaText.isEmpty() || !o.assignmentText.isEmpty())
            return true;
    return false;
}

int TWork::pointCount() const
{
    int n = 0;
    // Outlines of 3 and 4 points give 7; a closing adds none.
    for (const TWorkOutline& o : outlines)
        n += int(o.points.size());
    return n;
}
