#include "outline/MaxFlow.h"

#include <algorithm>
#include <limits>

TMaxFlow::TMaxFlow(int nodes, int64_t edgesHint)
    : m_nodes(size_t(std::max(nodes, 0)))
{
    if (edgesHint > 0)
        m_arcs.reserve(size_t(2 * edgesHint));
}

size_t TMaxFlow::bytes() const
{
    return m_nodes.capacity() * sizeof(TNode) + m_arcs.capacity() * sizeof(TArc) + m_orphans.capacity() * sizeof(int32_t);
}

void TMaxFlow::addTerminal(int node, TCap source, TCap sink)
{
    // What goes from the source straight to the sink through the node is
    // flow already; only the difference is left to route.
    TNode& n = m_nodes[size_t(node)];
    const TCap residualSource = std::max<TCap>(n.residual, 0) + source;
    const TCap residualSink = std::max<TCap>(-n.residual, 0) + sink;
    const TCap through = std::min(residualSource, residualSink);
    m_flow += through;
    n.residual = residualSource - residualSink;
}

void TMaxFlow::addEdge(int a, int b, TCap ab, TCap ba)
{
    const int32_t forward = int32_t(m_arcs.size());
    m_arcs.push_back(TArc{b, m_nodes[size_t(a)].first, ab});
    m_arcs.push_back(TArc{a, m_nodes[size_t(b)].first, ba});
    m_nodes[size_t(a)].first = forward;
    m_nodes[size_t(b)].first = forward + 1;
}

void TMaxFlow::activate(int32_t node)
{
    TNode& n = m_nodes[size_t(node)];
    if (n.active)
        return;
    n.active = true;
    n.nextActive = None;
    if (m_activeLast == None)
        m_activeFirst = node;
    else
        m_nodes[size_t(m_activeLast)].nextActive = node;
    m_activeLast = node;
}

int32_t TMaxFlow::nextActive()
{
    while (m_activeFirst != None) {
        const int32_t node = m_activeFirst;
        TNode& n = m_nodes[size_t(node)];
        m_activeFirst = n.nextActive;
        if (m_activeFirst == None)
            m_activeLast = None;
        n.active = false;
        if (n.parent != None)
            return node;
    }
    return None;
}

double TMaxFlow::solve()
{
    // The trees start again from every node with residual capacity to a
    // terminal; the flow of earlier solves stays in the residuals.
    m_activeFirst = m_activeLast = None;
    m_orphans.clear();
    m_time = 0;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        TNode& n = m_nodes[i];
        n.active = false;
        n.stamp = 0;
        n.distance = 1;
        if (n.residual != 0) {
            n.sink = n.residual < 0;
            n.parent = Terminal;
            activate(int32_t(i));
        } else {
            n.parent = None;
        }
    }
    m_cancelled = false;
    int32_t current = None;
    for (uint32_t step = 0;; ++step) {
        // A look at the flag now and then costs nothing next to the search.
        if (m_cancel && (step & 4095) == 0 && m_cancel->load(std::memory_order_relaxed)) {
            m_cancelled = true;
            break;
        }
        int32_t i = current;
        if (i == None || m_nodes[size_t(i)].parent == None)
            i = nextActive();
        current = None;
        if (i == None)
            break;
        const TNode& node = m_nodes[size_t(i)];
        int32_t middle = None;
        // Grow the node's tree by one step along every arc with room.
        for (int32_t a = node.first; a != None; a = m_arcs[size_t(a)].next) {
            const TArc& arc = m_arcs[size_t(a)];
            const bool room = node.sink ? m_arcs[size_t(a ^ 1)].residual > 0 : arc.residual > 0;
            if (!room)
                continue;
            TNode& j = m_nodes[size_t(arc.head)];
            if (j.parent == None) {
                j.sink = node.sink;
                j.parent = a ^ 1;
                j.stamp = node.stamp;
                j.distance = node.distance + 1;
                activate(arc.head);
            } else if (j.sink != node.sink) {
                middle = node.sink ? (a ^ 1) : a;
                break;
            } else if (j.stamp <= node.stamp && j.distance > node.distance) {
                // A shorter way to the terminal: the trees stay shallow.
                j.parent = a ^ 1;
                j.stamp = node.stamp;
                j.distance = node.distance + 1;
            }
        }
        ++m_time;
        if (middle == None)
            continue;
        // The node may have more paths: it is looked at again first.
        current = i;
        augment(middle);
        while (!m_orphans.empty()) {
            const int32_t orphan = m_orphans.back();
            m_orphans.pop_back();
            adopt(orphan);
        }
    }
    return m_flow;
}

void TMaxFlow::augment(int32_t middle)
{
    const int32_t from = m_arcs[size_t(middle ^ 1)].head; // in the source's tree
    const int32_t to = m_arcs[size_t(middle)].head;       // in the sink's tree
    TCap bottleneck = m_arcs[size_t(middle)].residual;
    int32_t i = from;
    for (;;) {
        const int32_t a = m_nodes[size_t(i)].parent;
        if (a == Terminal)
            break;
        bottleneck = std::min(bottleneck, m_arcs[size_t(a ^ 1)].residual);
        i = m_arcs[size_t(a)].head;
    }
    bottleneck = std::min(bottleneck, m_nodes[size_t(i)].residual);
    i = to;
    for (;;) {
        const int32_t a = m_nodes[size_t(i)].parent;
        if (a == Terminal)
            break;
        bottleneck = std::min(bottleneck, m_arcs[size_t(a)].residual);
        i = m_arcs[size_t(a)].head;
    }
    bottleneck = std::min(bottleneck, -m_nodes[size_t(i)].residual);

    m_arcs[size_t(middle ^ 1)].residual += bottleneck;
    m_arcs[size_t(middle)].residual -= bottleneck;
    const auto orphan = [this](int32_t node) {
        m_nodes[size_t(node)].parent = Orphan;
        m_orphans.push_back(node);
    };
    for (i = from;;) {
        const int32_t a = m_nodes[size_t(i)].parent;
        if (a == Terminal)
            break;
        m_arcs[size_t(a)].residual += bottleneck;
        m_arcs[size_t(a ^ 1)].residual -= bottleneck;
        const int32_t up = m_arcs[size_t(a)].head;
        if (m_arcs[size_t(a ^ 1)].residual == 0)
            orphan(i);
        i = up;
    }
    m_nodes[size_t(i)].residual -= bottleneck;
    if (m_nodes[size_t(i)].residual == 0)
        orphan(i);
    for (i = to;;) {
        const int32_t a = m_nodes[size_t(i)].parent;
        if (a == Terminal)
            break;
        m_arcs[size_t(a ^ 1)].residual += bottleneck;
        m_arcs[size_t(a)].residual -= bottleneck;
        const int32_t up = m_arcs[size_t(a)].head;
        if (m_arcs[size_t(a)].residual == 0)
            orphan(i);
        i = up;
    }
    m_nodes[size_t(i)].residual += bottleneck;
    if (m_nodes[size_t(i)].residual == 0)
        orphan(i);
    m_flow += bottleneck;
}

bool TMaxFlow::rootedInTerminal(int32_t node, int32_t* distance)
{
    // Up the tree to a terminal, or to a node whose distance is known this
    // round; an orphan on the way means the tree is cut there.
    int32_t d = 0;
    int32_t j = node;
    for (;;) {
        TNode& n = m_nodes[size_t(j)];
        if (n.stamp == m_time) {
            d += n.distance;
            break;
        }
        ++d;
        if (n.parent == Terminal) {
            n.stamp = m_time;
            n.distance = 1;
            break;
        }
        if (n.parent == Orphan)
            return false;
        j = m_arcs[size_t(n.parent)].head;
    }
    *distance = d;
    // Every node on the way learns its distance.
    for (j = node; m_nodes[size_t(j)].stamp != m_time; j = m_arcs[size_t(m_nodes[size_t(j)].parent)].head) {
        m_nodes[size_t(j)].stamp = m_time;
        m_nodes[size_t(j)].distance = d--;
    }
    return true;
}

void TMaxFlow::adopt(int32_t i)
{
    TNode& orphan = m_nodes[size_t(i)];
    const bool sink = orphan.sink;
    int32_t best = None;
    int32_t bestDistance = std::numeric_limits<int32_t>::max();
    for (int32_t a = orphan.first; a != None; a = m_arcs[size_t(a)].next) {
        // Room from the neighbour to the orphan (source tree) or from the
        // orphan to the neighbour (sink tree).
        const TCap room = sink ? m_arcs[size_t(a)].residual : m_arcs[size_t(a ^ 1)].residual;
        if (room <= 0)
            continue;
        const int32_t j = m_arcs[size_t(a)].head;
        const TNode& n = m_nodes[size_t(j)];
        if (n.sink != sink || n.parent == None)
            continue;
        int32_t d = 0;
        if (rootedInTerminal(j, &d) && d < bestDistance) {
            best = a;
            bestDistance = d;
        }
    }
    if (best != None) {
        orphan.parent = best;
        orphan.stamp = m_time;
        orphan.distance = bestDistance + 1;
        return;
    }
    // No new parent: the orphan leaves its tree, its children become
    // orphans, and neighbours that could reach it look again.
    for (int32_t a = orphan.first; a != None; a = m_arcs[size_t(a)].next) {
        const int32_t j = m_arcs[size_t(a)].head;
        TNode& n = m_nodes[size_t(j)];
        if (n.sink != sink || n.parent == None)
            continue;
        const TCap room = sink ? m_arcs[size_t(a)].residual : m_arcs[size_t(a ^ 1)].residual;
        if (room > 0)
            activate(j);
        if (n.parent != Terminal && n.parent != Orphan && m_arcs[size_t(n.parent)].head == i) {
            n.parent = Orphan;
            m_orphans.push_back(j);
        }
    }
    orphan.parent = None;
}
