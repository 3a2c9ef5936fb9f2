#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// A minimum s-t cut of a graph with terminal links and edges between nodes,
// by the augmenting-path search of Boykov and Kolmogorov: two search trees,
// one from the source and one from the sink, grown towards each other and
// kept between augmentations, orphans adopted rather than the trees grown
// again. It suits grid graphs of pictures, where paths are short and many.
//
// Capacities only ever grow between two solves (a stroke adds a terminal
// link), so the flow found stays a valid flow and the next solve goes on
// from it: only the new paths are searched for.
class TMaxFlow {
public:
    using TCap = float;

    explicit TMaxFlow(int nodes, int64_t edgesHint = 0);

    int nodeCount() const { return int(m_nodes.size()); }
    // Adds capacity from the source to `node` and from `node` to the sink.
    void addTerminal(int node, TCap source, TCap sink);
    // An edge with capacity `ab` from a to b and `ba` from b to a.
    void addEdge(int a, int b, TCap ab, TCap ba);
    // The maximum flow, all solves together. With a cancel flag set while it
    // runs, it stops early (cancelled() tells) and the cut is not minimal;
    // the flow so far stays a valid flow, so a later solve may go on.
    double solve();
    void setCancel(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    bool cancelled() const { return m_cancelled; }
    // After a solve: whether `node` lies on the source's side of the cut.
    // Nodes that could go either way (no residual path to either terminal)
    // go to the sink's side.
    bool sourceSide(int node) const { return m_nodes[size_t(node)].parent != None && !m_nodes[size_t(node)].sink; }
    double flow() const { return m_flow; }
    size_t bytes() const;

private:
    static constexpr int32_t None = -1;
    static constexpr int32_t Terminal = -2;
    static constexpr int32_t Orphan = -3;

    struct TNode {
        int32_t first = None;  // first arc out of the node
        int32_t parent = None; // arc to the parent in its tree, Terminal, Orphan, or None (free)
        int32_t nextActive = None;
        int32_t stamp = 0;     // when its distance to the terminal was last known
        int32_t distance = 0;
        TCap residual = 0;     // to the source when positive, to the sink when negative
        bool sink = false;     // in the sink's tree
        bool active = false;
    };
    struct TArc {
        int32_t head;
        int32_t next; // the next arc out of the same node
        TCap residual;
    };

    void activate(int32_t node);
    int32_t nextActive();
    void augment(int32_t middle);
    void adopt(int32_t node);
    bool rootedInTerminal(int32_t node, int32_t* distance);

    std::vector<TNode> m_nodes;
    std::vector<TArc> m_arcs; // arcs come in pairs: arc ^ 1 is its sister
    int32_t m_activeFirst = None;
    int32_t m_activeLast = None;
    std::vector<int32_t> m_orphans;
    int32_t m_time = 0;
    double m_flow = 0;
    const std::atomic<bool>* m_cancel = nullptr;
    bool m_cancelled = false;
};
