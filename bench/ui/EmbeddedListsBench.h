#pragma once

#include <QString>

namespace tavrel::bench {

// The lists embedded in other views over the store a bench_ui run wrote, in a process of its own so
// that its peak memory is theirs: a collection's contents (the detail view of "Collection 007"), a
// person's page (person001) and a document's collections tab, each searched by typing into its own
// search field one key at a time (BENCH_KEYS: only that many keys). Figures on stdout, details on
// stderr; 0 when every list was shown. BENCH_ROUNDS: then that many rounds of going about them as a
// person does (each view opened, searched and closed with the back command) and the memory after the
// first round and after the last, which should not grow with the rounds. BENCH_BASE_MS: the baseline
// of the bench_ui run that started this one; each time is then also printed as a ratio to it.
int runEmbeddedListsBench(const QString& me);

} // namespace tavrel::bench
