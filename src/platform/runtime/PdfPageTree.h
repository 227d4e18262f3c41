#pragma once

#include <QByteArrayView>
#include <QString>

namespace tavrel {

// The page tree of a PDF file from outside, walked before the PDF reader is given the file: that reader
// never returns from a tree that lists itself among its kids. The walk reads plain objects and those of
// compressed object streams, within the caps below, and never recurses. Safe on any thread.
class PdfPageTree
{
public:
    enum class Verdict {
        Walkable, // every node was found once, within the caps
        Unsafe,   // a node is its own ancestor or met twice, or the tree is deeper or larger than the caps
        Unknown,  // the structure cannot be read here (no catalog, encrypted, other filters): not judged
    };

    static constexpr int kMaximumDepth = 256;
    static constexpr int kMaximumNodes = 1'000'000;
    // A file larger than this is not read (the reader is left to judge it), nor more inflated in all.
    static constexpr qint64 kMaximumFileBytes = 512LL * 1024 * 1024;
    static constexpr qint64 kMaximumInflatedBytes = 64LL * 1024 * 1024;

    static Verdict check(QByteArrayView bytes);
    // False only for a file whose page tree is known to be unsafe; true for anything else, PDF or not.
    static bool mayOpen(const QString& path);
};

} // namespace tavrel
