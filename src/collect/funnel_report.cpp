// Problem: a funnel that reads on a phone without any framework. Approach:
// a table that scrolls sideways inside its box, and two bar plots (starts
// and wins per level; fail rate per level) as SVG with a viewBox, so they
// scale to the screen. Template names are checked at ingestion to letters,
// digits and underscores; they are escaped all the same.
#include "collect/funnel_report.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace collect {

namespace {

// Covers both kinds of quote, so the result fits inside an attribute value, as in aria-label, as
// well as in element text. Each character is handled once, so the '&' of an added entity is not
// escaped again.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// snprintf cuts off what does not fit in the 64 bytes. Fixed(12.345, 1) gives "12.3".
std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Gives "3 Level_1F", or only "3" when the row has no template name.
std::string Label(const FunnelRow& row) {
  return std::to_string(row.level) + (row.levelTemplate.empty() ? "" : " " + row.levelTemplate);
}

/// Bars per row: each series a colour, heights scaled to the largest value.
std::string BarPlot(const std::string& title, const std::vector<FunnelRow>& rows,
                    const std::vector<std::pair<std::string, std::vector<double>>>& series,
                    bool fraction) {
  // The margins leave a plot area of 360 - 36 - 8 = 316 by 200 - 40 - 24 = 136 units. The SVG text
  // below repeats some of these numbers as literals (the viewBox, x at 36, 352 and 32, the
  // legend's y), so they have to change together.
  const double width = 360, height = 200, left = 36, bottom = 40, top = 24;
  // A fraction plot starts from 1.0, so its full height stands for 100% and a rate of 0.25 fills a
  // quarter of it. A plot of counts grows to its largest value instead.
  double largest = fraction ? 1.0 : 0.0;
  for (const auto& [name, values] : series)
    for (double v : values) largest = std::max(largest, v);
  // With all counts at zero the division for the bar height would be 0/0; a scale of 1 gives bars
  // of height 0.
  if (largest <= 0) largest = 1;
  const double plotWidth = width - left - 8, plotHeight = height - bottom - top;
  const size_t groups = std::max<size_t>(rows.size(), 1);
  const double groupWidth = plotWidth / static_cast<double>(groups);
  // Bars share 80% of a group, with 10% free on each side. Four rows give groups of 79 units, so
  // two series get 31.6 each, of which 90% is drawn to leave a gap.
  const double barWidth =
      groupWidth * 0.8 / static_cast<double>(std::max<size_t>(series.size(), 1));
  static const char* kColours[] = {"#3b7dd8", "#3aa55d", "#d8553b"};
  std::string svg = "<figure><figcaption>" + Escape(title) +
                    "</figcaption><svg viewBox=\"0 0 360 200\" role=\"img\" aria-label=\"" +
                    Escape(title) + "\">";
  svg += "<line x1=\"36\" y1=\"" + Fixed(top + plotHeight, 1) + "\" x2=\"352\" y2=\"" +
         Fixed(top + plotHeight, 1) + "\" stroke=\"#888\"/>";
  svg += "<text x=\"32\" y=\"" + Fixed(top + 4, 1) + "\" text-anchor=\"end\" font-size=\"10\">" +
         (fraction ? std::string("100%") : Fixed(largest, 0)) + "</text>";
  svg += "<text x=\"32\" y=\"" + Fixed(top + plotHeight, 1) +
         "\" text-anchor=\"end\" font-size=\"10\">0</text>";
  for (size_t g = 0; g < rows.size(); ++g) {
    const double x0 = left + groupWidth * static_cast<double>(g) + groupWidth * 0.1;
    for (size_t s = 0; s < series.size(); ++s) {
      // Each series needs one value per row, in the same order as `rows`; a shorter one would be
      // read past its end. FunnelHtml meets this by filling its vectors in the loop over the rows.
      const double value = series[s].second[g];
      // y grows downwards in SVG, so a bar starts at the base line minus its height. A value of 50
      // with a largest of 200 gives h = 136 * 50 / 200 = 34 and y = 24 + 136 - 34 = 126.
      const double h = plotHeight * value / largest;
      svg += "<rect x=\"" + Fixed(x0 + barWidth * static_cast<double>(s), 1) + "\" y=\"" +
             Fixed(top + plotHeight - h, 1) + "\" width=\"" + Fixed(barWidth * 0.9, 1) +
             "\" height=\"" + Fixed(h, 1) + "\" fill=\"" + kColours[s % 3] + "\"><title>" +
             Escape(Label(rows[g]) + ": " + series[s].first + " " +
                    (fraction ? Fixed(value * 100, 1) + "%" : Fixed(value, 0))) +
             "</title></rect>";
    }
    // x0 already lies 10% into the group, so another 40% puts the number at its centre.
    svg += "<text x=\"" + Fixed(x0 + groupWidth * 0.4, 1) + "\" y=\"" +
           Fixed(top + plotHeight + 14, 1) + "\" text-anchor=\"middle\" font-size=\"10\">" +
           std::to_string(rows[g].level) + "</text>";
  }
  // Legend entries stand 90 units apart, at x = 36 and 126 for two series, in the bottom margin
  // below the level numbers at y = 174.
  double legendX = left;
  for (size_t s = 0; s < series.size(); ++s) {
    svg += "<rect x=\"" + Fixed(legendX, 1) + "\" y=\"186\" width=\"10\" height=\"10\" fill=\"" +
           kColours[s % 3] + "\"/><text x=\"" + Fixed(legendX + 14, 1) +
           "\" y=\"195\" font-size=\"11\">" + Escape(series[s].first) + "</text>";
    legendX += 90;
  }
  return svg + "</svg></figure>";
}

}  // namespace

std::string FunnelJson(const std::vector<FunnelRow>& rows) {
  // Starting from an explicit array makes an empty funnel come out as {"levels":[]} and not as
  // null. ordered_json keeps the fields in the order they are set, where plain json would sort
  // them by name.
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  for (const FunnelRow& row : rows) {
    nlohmann::ordered_json item;
    item["level"] = row.level;
    item["template"] = row.levelTemplate;
    item["starts"] = row.starts;
    item["wins"] = row.wins;
    item["losses"] = row.losses;
    // The fail rate counts finished attempts only: 10 starts with 3 wins and 2 losses give 2 / 5 =
    // 0.4. With none finished it is null, which also avoids dividing by zero.
    const int64_t ended = row.wins + row.losses;
    item["fail_rate"] = ended ? nlohmann::ordered_json(static_cast<double>(row.losses) / ended)
                              : nlohmann::ordered_json(nullptr);
    // Starts include attempts that were not finished, so the same row gives 10 / 3 attempts per
    // win. Without a win the value is null.
    item["attempts_per_win"] =
        row.wins ? nlohmann::ordered_json(static_cast<double>(row.starts) / row.wins)
                 : nlohmann::ordered_json(nullptr);
    item["stopped"] = row.stopped;
    levels.push_back(std::move(item));
  }
  nlohmann::ordered_json document;
  document["levels"] = std::move(levels);
  return document.dump() + "\n";
}

// Builds the page as one string, with styles and plots inline, so it loads nothing else and works
// as a saved file too. One loop writes the table and gathers the series for the plots, which keeps
// both in the same row order.
std::string FunnelHtml(const std::vector<FunnelRow>& rows) {
  std::string html =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Lashline level funnel</title><style>"
      "body{font-family:system-ui,sans-serif;margin:0 auto;padding:12px;max-width:860px;"
      "color:#222}h1{font-size:1.3em}.table{overflow-x:auto}"
      "table{border-collapse:collapse;width:100%;font-size:.9em}"
      "th,td{padding:6px 8px;border-bottom:1px solid #ddd;text-align:right;white-space:nowrap}"
      "th:nth-child(2),td:nth-child(2){text-align:left}figure{margin:16px 0}"
      "figcaption{font-weight:600;margin-bottom:4px}svg{width:100%;height:auto;max-width:640px}"
      "</style></head><body><h1>Level funnel</h1>";
  // Without rows there is nothing to scale or plot, so the page is closed here.
  if (rows.empty()) return html + "<p>No level events yet.</p></body></html>\n";
  html +=
      "<div class=\"table\"><table><thead><tr><th>Level</th><th>Template</th><th>Starts</th>"
      "<th>Wins</th><th>Losses</th><th>Fail rate</th><th>Attempts per win</th>"
      "<th>Stopped here</th></tr></thead><tbody>";
  std::vector<double> starts, wins, failRates;
  for (const FunnelRow& row : rows) {
    const int64_t ended = row.wins + row.losses;
    // The plot needs a number for each row, so a level with no finished attempt counts as 0 there,
    // while the table shows "-" for it.
    const double failRate = ended ? static_cast<double>(row.losses) / ended : 0;
    html += "<tr><td>" + std::to_string(row.level) + "</td><td>" + Escape(row.levelTemplate) +
            "</td><td>" + std::to_string(row.starts) + "</td><td>" + std::to_string(row.wins) +
            "</td><td>" + std::to_string(row.losses) + "</td><td>" +
            (ended ? Fixed(failRate * 100, 1) + "%" : "-") + "</td><td>" +
            (row.wins ? Fixed(static_cast<double>(row.starts) / row.wins, 2) : "-") + "</td><td>" +
            std::to_string(row.stopped) + "</td></tr>";
    starts.push_back(static_cast<double>(row.starts));
    wins.push_back(static_cast<double>(row.wins));
    failRates.push_back(failRate);
  }
  html += "</tbody></table></div>";
  html += BarPlot("Starts and wins per level", rows, {{"starts", starts}, {"wins", wins}}, false);
  // Passing true fixes the scale at 100%, so fail rates can be compared between reports.
  html += BarPlot("Fail rate per level", rows, {{"fail rate", failRates}}, true);
  return html + "</body></html>\n";
}

}  // namespace collect
