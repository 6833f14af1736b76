/*
 * Builds the page parts that break the comparison with counts down by period and vehicle class: a
 * matrix of verdicts with one row per period and one column per class, and a section of charts for
 * each period. Both walk FitReport::periods and take periods and classes in the order they first
 * appear there, so the page keeps the order of that list. The matrix judges each cell from the
 * FitFigure list passed in, keeping only the figures that of_stratum ties to that period and
 * class. The chart sections draw on each PeriodFit's own data and never look at the figures.
 */
#include <map>
#include <set>

#include "page/html_parts.h"
#include "page/html_sections.h"

namespace norax {
namespace {

// A figure of the counts of the period and class (the speeds' figures of a
// period are not).
bool of_stratum(const FitFigure& figure, const PeriodFit& stratum) {
  if (figure.kind == StratumKind::speed || figure.kind == StratumKind::speed_count_match) return false;
  // A figure whose period and class are both empty is a system-wide figure; the last test keeps it
  // out of every cell, even out of a table row whose period and class are both empty.
  return figure.period == stratum.period && figure.vehicle_class == stratum.vehicle_class &&
         (!figure.period.empty() || !figure.vehicle_class.empty());
}

// A period or class as the page names it; "(none)" where the table has none.
std::string shown_name(const std::string& name) { return name.empty() ? "(none)" : name; }

// Joins the within shares without decimals, in the order the cell labels them (±10, 20, 30 %):
// {82.4, 95.6, 99.0} gives "82 / 96 / 99", and an empty list gives an empty string.
std::string within_text(const PeriodFit& fit) {
  std::string text;
  for (std::size_t b = 0; b < fit.within_share.size(); ++b)
    text += (b == 0 ? "" : " / ") + num(fit.within_share[b], 0);
  return text;
}

}  // namespace

std::string period_matrix_section(const FitReport& fit, const std::vector<FitFigure>& figures) {
  // Distinct periods and classes in first-seen order. A period-class pair may still have no
  // PeriodFit, and its cell then says "no counts".
  std::vector<std::string> periods, classes;
  for (const PeriodFit& p : fit.periods) {
    if (std::find(periods.begin(), periods.end(), p.period) == periods.end()) periods.push_back(p.period);
    if (std::find(classes.begin(), classes.end(), p.vehicle_class) == classes.end()) classes.push_back(p.vehicle_class);
  }
  std::vector<std::string> headings = {"Period"};
  for (const std::string& c : classes) headings.push_back("Class " + shown_name(c));
  Table table("Verdicts by period and class", headings);
  // Tallies for the line above the table. A "no counts" cell goes into none of them, because its
  // branch continues before the tally.
  int met = 0, failed = 0, open = 0;
  for (const std::string& period : periods) {
    table.row().label(shown_name(period));
    for (const std::string& vehicle_class : classes) {
      // Only the first PeriodFit of a pair is used; a repeated pair further down the list is never
      // shown.
      const auto found = std::find_if(fit.periods.begin(), fit.periods.end(), [&](const PeriodFit& p) {
        return p.period == period && p.vehicle_class == vehicle_class;
      });
      if (found == fit.periods.end()) {
        table.text("no counts");
        continue;
      }
      const PeriodFit& p = *found;
      // The cell's verdict: every judged criterion of the period and class.
      int meets = 0, fails = 0;
      std::string failing;
      for (const FitFigure& f : figures) {
        // Figures without a verdict count neither way.
        if (!of_stratum(f, p) || f.verdict == Verdict::none) continue;
        if (f.verdict == Verdict::meets) {
          ++meets;
        } else {
          ++fails;
          // Names each failing criterion: %RMSE together with the figure's stratum, volume/count,
          // and any other measure as the GEH share.
          failing += (failing.empty() ? "" : ", ") +
                     (f.measure == "percent_rmse" ? "%RMSE " + f.stratum
                      : f.measure == "volume_count_ratio" ? std::string("volume/count")
                                                          : std::string("GEH < 5 share"));
        }
      }
      // One failure fails the cell. With no failure, one met criterion is enough for "meets". A
      // cell with no judged figure is "not assessed" and is counted as open.
      const Verdict verdict = fails > 0 ? Verdict::does_not_meet : meets > 0 ? Verdict::meets : Verdict::none;
      (verdict == Verdict::meets ? met : verdict == Verdict::does_not_meet ? failed : open) += 1;
      const FitSummary& s = p.fit;
      // Each piece of text is escaped before the <br> tags join the pieces, so the whole cell goes
      // in as markup. The band is shown only when its upper end is above 0.
      std::string cell = "<span class=\"verdict\">" + escape(verdict_words(verdict)) + "</span><br>" +
                         escape(whole(s.counts) + " counts, volume/count " + num(s.volume_over_count, 3) +
                                (p.band.high > 0.0 ? " (" + num(p.band.low, 2) + "\u2013" + num(p.band.high, 2) + ")"
                                                   : std::string())) +
                         "<br>" + escape("%RMSE " + num(s.percent_rmse, 1) + ", R\u00b2 " + num(s.r_squared, 3)) +
                         "<br>" +
                         escape("hourly GEH < 5: " + num(s.geh_below_5_share, 1) + " % (target " +
                                num(p.geh_share_target, 0) + " %)") +
                         "<br>" + escape("within \u00b110/20/30 %: " + within_text(p) + " %");
      if (!failing.empty()) cell += "<br>" + escape("not met: " + failing);
      if (p.unmatched > 0) cell += "<br>" + escape(whole(p.unmatched) + " counts on links not evaluated");
      table.markup(cell, verdict_class(verdict));
    }
  }
  return "<section><h2>Validation by period and class</h2><p class=\"verdict\">" + whole(met) + " met, " +
         whole(failed) + " not met, " + whole(open) + " not assessed</p>" + table.finish() +
         "<p class=\"note\">Each cell judges the counts of one period and class of NXCOUNTS.CSV: volume/count "
         "against its band, the share of hourly GEH below 5 against its target, and %RMSE of each volume group "
         "with a target (by the link's daily count where it has one). \"meets\": every judged criterion is met; "
         "\"not assessed\": none could be judged.</p></section>";
}

// Makes one section per distinct period, in first-seen order. Each class of the period adds its
// scatter, its GEH chart and its volume-group charts to three separate "pair" rows, so charts of
// the same kind stand side by side across the classes.
std::string period_sections(const FitReport& fit) {
  std::vector<std::string> periods;
  for (const PeriodFit& p : fit.periods)
    if (std::find(periods.begin(), periods.end(), p.period) == periods.end()) periods.push_back(p.period);
  std::string text;
  for (const std::string& period : periods) {
    text += "<section><h2>Period " + escape(shown_name(period)) + "</h2>";
    std::string scatters, gehs, groups;
    for (const PeriodFit& p : fit.periods) {
      if (p.period != period) continue;
      const std::string name = "class " + shown_name(p.vehicle_class);
      // When the scatter was sampled, the subtitle gives the number of points drawn.
      scatters += scatter_chart(p.scatter, p.fit, 330, 300, "Volume against count, " + name,
                                p.scatter_sampled ? "sample of " + whole(static_cast<long long>(p.scatter.size()))
                                                  : std::string());
      // With a known period length, the GEH text speaks of hourly flows; without one, it speaks of
      // the period's flows as given.
      const std::string flows = p.hours ? "hourly flows of a " + num(*p.hours, 1) + " h period" : "the period's flows";
      const GehChart geh = geh_chart("GEH, " + name, "GEH on " + flows + ", " + name, p.geh_bins, p.fit.counts,
                                     p.fit.geh_below_5_share, p.geh_share_target);
      gehs += geh.svg;
      auto [rmse, rmse_table] = group_chart("%RMSE by volume group, " + name, p.by_group);
      groups += rmse + rmse_table;
      // The truck volume-group chart is drawn only for classes that have trucks.
      if (p.trucks) {
        auto [trucks, trucks_table] = group_chart("%RMSE by truck volume group, " + name, p.by_truck_group);
        groups += trucks + trucks_table;
      }
    }
    text += "<div class=\"pair\">" + scatters + "</div><div class=\"pair\">" + gehs + "</div><div class=\"pair\">" +
            groups + "</div></section>";
  }
  return text;
}

}  // namespace norax
