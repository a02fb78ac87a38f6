// The text of the "eval" command: the term table of the evaluation trace in
// Sword units and the siege scores of the rescue game types.
#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "board/display.h"
#include "board/piece.h"
#include "board/siege.h"
#include "board/values.h"
#include "eval/evaluate.h"

namespace varlok {

namespace {

// The result is in Sword units, so a value equal to SwordValueMg prints as 1.00 under the fixed
// two-decimal format that evalTrace sets.
double units(int32_t v) { return double(v) / double(SwordValueMg); }

// One table row. The material, imbalance and total rows show White's entry
// only, signed; the others show both colours unsigned and their difference
// signed.
void traceRow(std::ostream& out, const char* name, int index) {
    const Score white = traceScores[WHITE][index];
    const Score black = traceScores[BLACK][index];
    out << std::setw(20) << name;
    // For these rows the White entry already holds the whole term, so the colour columns print as
    // dashes.
    if (index == TraceMaterial || index == TraceImbalance || index == TraceTotal) {
        out << " |   ---   --- |   ---   --- | " << std::showpos << std::setw(6) << units(mgValue(white)) << " "
            << std::setw(6) << units(egValue(white)) << " \n";
        return;
    }
    // The colour columns print unsigned (noshowpos) and the difference prints signed. The flags
    // persist on the stream, so each row sets them again.
    const Score total = white - black;
    out << " | " << std::noshowpos << std::setw(5) << units(mgValue(white)) << " " << std::setw(5)
        << units(egValue(white)) << " | " << std::setw(5) << units(mgValue(black)) << " " << std::setw(5)
        << units(egValue(black)) << " | " << std::showpos << std::setw(6) << units(mgValue(total)) << " "
        << std::setw(6) << units(egValue(total)) << " \n";
}

struct TraceRowName {
    const char* name;
    int index;
};

// The printing order of the table rows. The piece-type rows use the PieceType value itself as
// their traceScores index.
constexpr TraceRowName TraceRows[] = {
    {"Material, PST, Tempo", TraceMaterial},
    {"Material imbalance", TraceImbalance},
    {"Swords", Sword},
    {"Archers", Archer},
    {"Assassins", Assassin},
    {"Magician1", Magician1},
    {"Magician", Magician},
    {"Magician2", Magician2},
    {"Warriors", Warrior},
    {"Bondsmen", Bondsman},
    {"Zarn", Zarn},
    {"Zarn Archer", Zarn_archer},
    {"Zarn Sword", Zarn_sword},
    {"Mobility", TraceMobility},
    {"Zarn safety", TraceZarnSafety},
    {"Zarn threat", TraceZarnThreat},
    {"Threats", TraceThreats},
    {"Trade bonus", TraceTradeBonus},
    {"Captive safety", TraceCaptiveSafety},
    {"Space", TraceSpace},
};

constexpr const char* TraceRule = "---------------------+-------------+-------------+---------------\n";

}  // namespace

std::string evalTrace(const Position& pos, MaterialTable& table) {
    // In check the trace returns early, leaving traceScores and rootColor untouched.
    if (pos.st->checkers)
        return "no trace evaluate on check...";

    // Endgame compares its strong side with rootColor, so the trace sets it as a search would at
    // the root.
    rootColor = pos.sideToMove;

    std::ostringstream out;
    out << std::showpos << std::fixed << std::setprecision(2);
    // Zeroing first makes any term this evaluation does not store print as 0, not a value left
    // from an earlier trace.
    std::memset(traceScores, 0, sizeof traceScores);

    Value margin;
    (void)evaluateTraced(pos, table, margin, out);
    // evaluateTraced has already written the summary into out. It is saved and the text emptied so
    // the table can come before it; the formatting flags stay set.
    const std::string summary = out.str();
    out.str("");

    out << std::showpos << "Scores material...White(" << pos.st->npm[WHITE] << ") Black(" << pos.st->npm[BLACK]
        << ")\n";
    out << std::setw(21) << "Eval term " << "|    White    |    Black    |     Total     \n"
        << "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
        << TraceRule;
    for (const TraceRowName& row : TraceRows)
        traceRow(out, row.name, row.index);
    out << TraceRule;
    traceRow(out, "Total", TraceTotal);
    out << summary;
    return out.str();
}

void writeSiegeScores(const Position& pos, std::ostream& out) {
    if (rescueGeneral) {
        (void)scoreSiege1(pos, siege1CaptivePiece(pos), WHITE, true);
    } else if (rescueZarn) {
        // In rescuezarn the board is printed before the two siege-2 traces, and the bonus line
        // adds White's and Black's scores.
        print(pos);
        const int white = scoreSiege2(pos, siege2CaptivePiece(pos, WHITE), WHITE, true);
        const int black = scoreSiege2(pos, siege2CaptivePiece(pos, BLACK), BLACK, true);
        out << "final bonus=" << white + black << "\n";
    }
}

}  // namespace varlok
