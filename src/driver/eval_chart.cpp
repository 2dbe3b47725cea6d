/*
 * Draws a game's evaluations as one SVG document, returned as a string and written to no file.
 * EvalChartSvg maps position numbers to x and pawns to y, then appends the elements from back to
 * front: the two background halves, the grid, the move labels, the frame, the curve and the
 * circles for bad moves. SVG paints in document order, so moving a block changes what covers what.
 * Scores pass through Pawns, the title through XmlText and fractional coordinates through Number.
 */
#include "driver/eval_chart.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int WIDTH = 800, HEIGHT = 360;
constexpr int LEFT = 50, RIGHT = 20, TOP = 40, BOTTOM = 40;
constexpr double CLIP = 10.0;  // pawns
constexpr int MATE_SCORE = 100000;

// Text for an XML document: the five special characters escaped, control
// characters and bytes that do not form UTF-8 replaced.
std::string XmlText(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = (unsigned char)text[i];
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Tabs and line breaks count as control characters here and become '?' too.
        default: out.push_back(c < 32 ? '?' : (char)c);
      }
      i++;
      continue;
    }
    size_t n = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    // Bytes from 0xf5 up got length 3 from the line above, since they too are at least 0xe0; no
    // UTF-8 sequence starts with them.
    if (c >= 0xf5) n = 0;
    bool ok = n > 0 && i + n <= text.size();
    for (size_t k = 1; ok && k < n; k++) ok = ((unsigned char)text[i + k] & 0xc0) == 0x80;
    // Overlong forms and surrogates are no UTF-8 either.
    if (ok && n == 3) {
      unsigned char d = (unsigned char)text[i + 1];
      ok = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0);
    }
    if (ok && n == 4) {
      unsigned char d = (unsigned char)text[i + 1];
      ok = !(c == 0xf0 && d < 0x90) && !(c == 0xf4 && d >= 0x90);
    }
    if (ok) {
      out.append(text, i, n);
      i += n;
    } else {
      out.push_back('?');
      // Only the bad byte is skipped, so a '<' after a broken lead byte is still seen and escaped.
      i++;
    }
  }
  return out;
}

double Pawns(int eval) {
  if (eval >= MATE_SCORE) return CLIP;
  if (eval <= -MATE_SCORE) return -CLIP;
  // 250 gives 2.5 and -1530 gives -10, so one huge score cannot leave the plot.
  return std::clamp(eval / 100.0, -CLIP, CLIP);
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

std::string EvalChartSvg(const EvalChart& chart) {
  const int plot_w = WIDTH - LEFT - RIGHT, plot_h = HEIGHT - TOP - BOTTOM;
  const int n = (int)chart.evals.size();
  // At least 1, so that x() does not divide by zero for a chart of one position.
  const int span = std::max(n - 1, 1);
  auto x = [&](int i) { return LEFT + plot_w * (double)i / span; };
  // SVG's y grows downwards, hence CLIP - pawns: +10 lands at 40, 0 at 180 and -10 at 320.
  auto y = [&](double pawns) { return TOP + plot_h * (CLIP - pawns) / (2 * CLIP); };

  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(WIDTH) + "\" height=\"" +
       std::to_string(HEIGHT) + "\" viewBox=\"0 0 " + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) +
       "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  s += "<text x=\"" + std::to_string(WIDTH / 2) + "\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">" +
       XmlText(chart.title) + "</text>\n";
  // White's half light, Black's half grey: who stands better shows at a glance.
  s += "<rect x=\"" + std::to_string(LEFT) + "\" y=\"" + std::to_string(TOP) + "\" width=\"" +
       std::to_string(plot_w) + "\" height=\"" + std::to_string(plot_h / 2) + "\" fill=\"#f4f4f4\"/>\n";
  s += "<rect x=\"" + std::to_string(LEFT) + "\" y=\"" + std::to_string(TOP + plot_h / 2) + "\" width=\"" +
       std::to_string(plot_w) + "\" height=\"" + std::to_string(plot_h - plot_h / 2) + "\" fill=\"#d8d8d8\"/>\n";
  for (int p = -10; p <= 10; p += 5) {
    std::string yy = Number(y(p));
    s += "<line x1=\"" + std::to_string(LEFT) + "\" y1=\"" + yy + "\" x2=\"" + std::to_string(LEFT + plot_w) +
         "\" y2=\"" + yy + "\" stroke=\"" + (p == 0 ? "black" : "#b0b0b0") + "\" stroke-width=\"" +
         (p == 0 ? "1.5" : "0.5") + "\"/>\n";
    s += "<text x=\"" + std::to_string(LEFT - 6) + "\" y=\"" + Number(y(p) + 4) + "\" text-anchor=\"end\">" +
         (p > 0 ? "+" : "") + std::to_string(p) + "</text>\n";
  }
  // Move numbers: about a dozen labels, whatever the game's length.
  const int moves = (n + 1) / 2;
  // With 81 positions moves is 41: 41 / 1 and 41 / 2 exceed 12, 41 / 5 is 8, so the labels stand
  // at multiples of 5.
  int step = 1;
  for (int s5 : {1, 2, 5, 10, 20, 50, 100, 200, 500})
    if (moves / s5 <= 12) {
      step = s5;
      break;
    }
  // True only when even 500 is too fine, from 6500 moves on; step is then still 1.
  if (moves / step > 12) step = moves / 12 + 1;
  for (int i = 1; i < n; i++) {
    // Position i follows half-move i; a label stands at each White move of the step.
    int half = i - 1 + (chart.black_first ? 1 : 0);
    if (half % 2) continue;
    int number = chart.first_move + half / 2;
    if (number % step && number != chart.first_move) continue;
    std::string xx = Number(x(i));
    s += "<line x1=\"" + xx + "\" y1=\"" + std::to_string(TOP + plot_h) + "\" x2=\"" + xx + "\" y2=\"" +
         std::to_string(TOP + plot_h + 4) + "\" stroke=\"black\"/>\n";
    s += "<text x=\"" + xx + "\" y=\"" + std::to_string(TOP + plot_h + 17) + "\" text-anchor=\"middle\">" +
         std::to_string(number) + "</text>\n";
  }
  s += "<text x=\"" + std::to_string(LEFT + plot_w / 2) + "\" y=\"" + std::to_string(HEIGHT - 6) +
       "\" text-anchor=\"middle\" fill=\"#555555\">move (evaluation in pawns, White's view)</text>\n";
  s += "<rect x=\"" + std::to_string(LEFT) + "\" y=\"" + std::to_string(TOP) + "\" width=\"" +
       std::to_string(plot_w) + "\" height=\"" + std::to_string(plot_h) +
       "\" fill=\"none\" stroke=\"black\"/>\n";
  if (n > 0) {
    s += "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"";
    for (int i = 0; i < n; i++) s += (i ? " " : "") + Number(x(i)) + "," + Number(y(Pawns(chart.evals[i])));
    s += "\"/>\n";
  }
  // marks may be shorter than evals: positions without an entry get no circle, nor do marks other
  // than 2 and 4.
  for (int i = 0; i < n && i < (int)chart.marks.size(); i++) {
    const char* colour = chart.marks[i] == 4 ? "#d00000" : chart.marks[i] == 2 ? "#f08000" : nullptr;
    if (!colour) continue;
    s += "<circle cx=\"" + Number(x(i)) + "\" cy=\"" + Number(y(Pawns(chart.evals[i]))) + "\" r=\"4\" fill=\"" +
         colour + "\"/>\n";
  }
  s += "</svg>\n";
  return s;
}
