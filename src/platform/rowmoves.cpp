// Finding the move of a region by whole rows that saves the most bytes. For each distance k that
// some row gives evidence of, every region is priced at once from running sums of what each row
// gains: a row that comes in blank gains what drawing it now costs less what drawing it on a
// blank row costs; a row that takes the contents of the row k away gains the same less nothing
// when those are its contents, else less drawing it whole.
#include "platform/rowmoves.h"

namespace vela {

namespace {

// What row i costs to draw once it shows what row j shows now.
int aftermove(const rowsview& v, int i, int j) {
    return v.known[j] && v.shown[j] == v.want[i] ? 0 : v.fresh[i];
}

bool right(const rowsview& v, int i) {
    return v.known[i] && v.shown[i] == v.want[i];
}

// The distances that some row gives evidence of: it is not right, it is not to be blank, and
// the row k away shows what it should show. Bit k - 1 for k rows down, rowsmax + k - 1 up.
void evidence(const rowsview& v, bool* down, bool* up) {
    for (int k = 0; k < rowsmax; ++k) down[k] = up[k] = false;
    for (int i = 0; i < v.n; ++i) {
        if (right(v, i) || v.fresh[i] == 0) continue;
        for (int j = 0; j < v.n; ++j)
            if (j != i && v.known[j] && v.shown[j] == v.want[i]) {
                if (i > j)
                    down[i - j - 1] = true;
                else
                    up[j - i - 1] = true;
            }
    }
}

struct search {
    const rowsview& v;
    movecost cost;
    const void* how;
    rowmove best;

    void offer(int a, int b, int k, int saved) {
        int net = saved - cost(a, b, k, how);
        if (net > best.gain) best = rowmove{a, b, k, net};
    }

    // Rows a..b down by k: rows a..a+k-1 come in blank, rows a+k..b take rows a..b-k. For each
    // a, the b that saves the most, and the last row (where insert line needs no region). Of
    // moves that save as much, the one of fewer rows.
    void down(int k) {
        int n = v.n;
        int pb[rowsmax + 1] = {0}, pm[rowsmax + 1] = {0};
        for (int i = 0; i < n; ++i) {
            pb[i + 1] = pb[i] + v.redraw[i] - v.fresh[i];
            pm[i + 1] = pm[i] + (i >= k ? v.redraw[i] - aftermove(v, i, i - k) : 0);
        }
        int most[rowsmax + 1]; // where pm is largest from x on, the first such place
        most[n] = n;
        for (int x = n - 1; x >= 0; --x) most[x] = pm[x] >= pm[most[x + 1]] ? x : most[x + 1];
        for (int a = n - 1 - k; a >= 0; --a) {
            int blanks = pb[a + k] - pb[a];
            int b = most[a + k + 1] - 1;
            offer(a, b, k, blanks + pm[b + 1] - pm[a + k]);
            if (b != n - 1) offer(a, n - 1, k, blanks + pm[n] - pm[a + k]);
        }
    }

    // Rows a..b up by m: rows b-m+1..b come in blank, rows a..b-m take rows a+m..b. For each b,
    // the a that saves the most, and the first row. Of moves that save as much, the one of fewer
    // rows.
    void up(int m) {
        int n = v.n;
        int pb[rowsmax + 1] = {0}, pm[rowsmax + 1] = {0};
        for (int i = 0; i < n; ++i) {
            pb[i + 1] = pb[i] + v.redraw[i] - v.fresh[i];
            pm[i + 1] = pm[i] + (i + m < n ? v.redraw[i] - aftermove(v, i, i + m) : 0);
        }
        int least = 0; // where pm is smallest up to b - m, the last such place
        for (int b = m; b < n; ++b) {
            if (pm[b - m] <= pm[least]) least = b - m;
            int blanks = pb[b + 1] - pb[b - m + 1];
            offer(least, b, -m, pm[b - m + 1] - pm[least] + blanks);
            if (least != 0) offer(0, b, -m, pm[b - m + 1] + blanks);
        }
    }
};

} // namespace

rowmove findmove(const rowsview& v, movecost cost, const void* how) {
    search s{v, cost, how, rowmove{0, 0, 0, 0}};
    bool down[rowsmax], up[rowsmax];
    evidence(v, down, up);
    for (int k = 1; k < v.n; ++k) {
        if (down[k - 1]) s.down(k);
        if (up[k - 1]) s.up(k);
    }
    return s.best;
}

void applymove(rowsview& v, const rowmove& m, std::uint64_t blank) {
    int k = m.k;
    if (k > 0) {
        for (int i = m.b; i >= m.a + k; --i) {
            v.shown[i] = v.shown[i - k];
            v.known[i] = v.known[i - k];
        }
        for (int i = m.a; i < m.a + k; ++i) v.shown[i] = blank, v.known[i] = true;
    } else if (k < 0) {
        for (int i = m.a; i <= m.b + k; ++i) {
            v.shown[i] = v.shown[i - k];
            v.known[i] = v.known[i - k];
        }
        for (int i = m.b + k + 1; i <= m.b; ++i) v.shown[i] = blank, v.known[i] = true;
    }
    for (int i = m.a; i <= m.b; ++i) v.redraw[i] = right(v, i) ? 0 : v.fresh[i];
}

} // namespace vela
