/*
 * Draws a line plot with GDI+ into a bitmap in memory, encodes it as PNG and writes the bytes to a
 * file. The data is prepared first, outside the lock; then, under one mutex, GDI+ is started, the
 * font family and the PNG encoder are found, and the picture is drawn. The start must come first,
 * since the other two steps call GDI+, and their results stay in globals for later plots. Drawing
 * functions share a scale that maps values to pixels and a trail that keeps the first failed call,
 * which is checked once before encoding. The file is written after the mutex is released.
 */
#include "platform/plot.h"

// <windows.h> first, as GDI+ expects; the lean <windows.h> leaves out the COM stream types
// that GDI+ saves through.
#include "platform/windows_api.h"

#include <objidl.h>

#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plot_axes.h"

namespace platform {

namespace gp = Gdiplus;

namespace {

// GDI+ starts once and stays up for the life of the process; plots take turns, which keeps the
// start, the font and the encoder below free of races and matches the other systems.
std::mutex plotLock;
// This and the cached values below are read and changed only while SaveLinePlotPng holds plotLock.
bool gdiplusStarted = false;
// The family of every text in the plot, found once; it lives as long as GDI+ does.
const gp::FontFamily* labelFamily = nullptr;
// Holds a usable identifier only once havePngEncoder is true.
CLSID pngEncoder{};
bool havePngEncoder = false;

// The colours and sizes of the picture, in pixels at 96 per inch: text, line and plot area as
// large, as thick and at the same place as on the other systems.
constexpr float textEm = 25;
constexpr float legendEm = 31;
constexpr float majorTick = 0.6f * textEm;
constexpr float minorTick = 0.3f * textEm;
constexpr float lineWidth = 2;
// Fractions of the image's width and height: an image of 1000 by 500 pixels has its plot area from
// x 60 to 970 and from y 70 to 400.
constexpr double areaLeft = 0.06, areaRight = 0.97, areaTop = 0.14, areaBottom = 0.80;
const gp::Color ink(0, 0, 0);
const gp::Color paper(255, 255, 255);
const gp::Color lineColour(31, 119, 180);

// For Win32Error the reason lies in the thread's last error, so this must run before another
// system call can replace it. Any other status is given as its number.
std::string statusText(gp::Status status) {
  if (status == gp::Win32Error) {
    return SystemErrorText(GetLastError());
  }
  return "GDI+ status " + std::to_string(static_cast<int>(status));
}

// The flag is set only on success, so after a failed start the next plot tries again.
Error startGdiplus() {
  if (gdiplusStarted) {
    return Error::Success();
  }
  gp::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  gp::Status status = gp::GdiplusStartup(&token, &input, nullptr);
  if (status != gp::Ok) {
    return Error("plot: GDI+ did not start: " + statusText(status));
  }
  gdiplusStarted = true;
  return Error::Success();
}

// The system's sans-serif family; where it has none (a fresh Wine prefix has no fonts of its
// own), a free sans-serif that the host offers.
Error findLabelFamily() {
  if (labelFamily != nullptr) {
    return Error::Success();
  }
  // GDI+ owns the generic family, so it is borrowed here and must not be deleted.
  const gp::FontFamily* generic = gp::FontFamily::GenericSansSerif();
  if (generic != nullptr && generic->IsAvailable()) {
    labelFamily = generic;
    return Error::Success();
  }
  for (const wchar_t* name : {L"DejaVu Sans", L"Liberation Sans", L"Arial"}) {
    auto family = std::make_unique<gp::FontFamily>(name);
    if (family->GetLastStatus() == gp::Ok && family->IsAvailable()) {
      // Ownership is given up on purpose: labelFamily must outlive this function. Candidates that
      // are not available are destroyed at the end of their turn.
      labelFamily = family.release();
      return Error::Success();
    }
  }
  return Error("plot: no sans-serif font is installed");
}

// Finds the encoder by its MIME type and keeps its identifier for later plots; a failed search is
// repeated by the next one.
Error findPngEncoder() {
  if (havePngEncoder) {
    return Error::Success();
  }
  UINT count = 0;
  UINT bytes = 0;
  if (gp::GetImageEncodersSize(&count, &bytes) != gp::Ok || bytes == 0) {
    return Error("plot: no image encoders");
  }
  // The size comes from GDI+ rather than from count times the structure size, because the strings
  // that the entries point to lie in the same block.
  std::vector<unsigned char> storage(bytes);
  auto* codecs = reinterpret_cast<gp::ImageCodecInfo*>(storage.data());
  if (gp::GetImageEncoders(count, bytes, codecs) != gp::Ok) {
    return Error("plot: no image encoders");
  }
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType != nullptr && std::wstring_view(codecs[i].MimeType) == L"image/png") {
      // The identifier is copied by value, since storage and all it holds go away on return.
      pngEncoder = codecs[i].Clsid;
      havePngEncoder = true;
      return Error::Success();
    }
  }
  return Error("plot: no PNG encoder");
}

// The first failure of a sequence of GDI+ calls, so that one check at the end covers them.
class StatusTrail {
public:
  // Later failures are ignored, as they often follow from the first. The system error is fetched
  // at once, because the drawing goes on and later calls may overwrite it.
  void operator()(gp::Status status) {
    if (status != gp::Ok && first_ == gp::Ok) {
      first_ = status;
      win32Error_ = status == gp::Win32Error ? GetLastError() : 0;
    }
  }
  bool Ok() const { return first_ == gp::Ok; }
  std::string Text() const {
    return first_ == gp::Win32Error ? SystemErrorText(win32Error_) : statusText(first_);
  }

private:
  gp::Status first_ = gp::Ok;
  DWORD win32Error_ = 0;
};

// One line of text placed by a point, the alignments saying which part of the text sits on it.
class TextPainter {
public:
  // Keeps references to the graphics and the trail, so both must outlive the painter.
  TextPainter(gp::Graphics& g, StatusTrail& trail) : g_(g), trail_(trail), brush_(ink) {
    format_.SetFormatFlags(gp::StringFormatFlagsNoWrap | gp::StringFormatFlagsNoClip);
  }

  // Empty text gives a box of zero size without asking GDI+.
  gp::RectF Measure(const std::wstring& text, const gp::Font& font) {
    gp::RectF box;
    if (!text.empty()) {
      trail_(g_.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, gp::PointF(0, 0),
                              &format_, &box));
    }
    return box;
  }

  void Draw(const std::wstring& text, const gp::Font& font, gp::PointF at,
            gp::StringAlignment horizontal, gp::StringAlignment vertical) {
    if (text.empty()) {
      return;
    }
    // The format is shared by all texts, so both alignments are set anew before each one.
    format_.SetAlignment(horizontal);
    format_.SetLineAlignment(vertical);
    trail_(
        g_.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, at, &format_, &brush_));
  }

private:
  gp::Graphics& g_;
  StatusTrail& trail_;
  gp::SolidBrush brush_;
  gp::StringFormat format_;
};

// Where values land in the image.
struct Scale {
  // The plot area's edges in pixels; width is that of the whole image, against which the tick
  // labels are checked.
  double width, left, right, top, bottom;
  double xMin, xSpan, yMin, ySpan;
  float X(double x) const { return static_cast<float>(left + (x - xMin) / xSpan * (right - left)); }
  // Image rows grow downwards, so larger values get smaller results. With top 70, bottom 400, yMin
  // 0 and ySpan 10, the value 2.5 lands at 400 - 82.5 = 317.5.
  float Y(double y) const {
    return static_cast<float>(bottom - (y - yMin) / ySpan * (bottom - top));
  }
};

// Draws the frame, the ticks and their labels. The width of the widest y label drawn is handed
// back in yLabelsWidth, so that render can place the axis title beside them.
void drawAxes(gp::Graphics& g, TextPainter& text, const gp::Font& font, const Scale& s,
              const plotting::AxisTicks& xTicks, const plotting::AxisTicks& yTicks,
              StatusTrail& trail, float& yLabelsWidth) {
  gp::Pen pen(ink, 1);
  // The edges and ticks are rounded to whole pixels, so that the thin lines are placed alike and
  // meet the frame.
  auto left = static_cast<float>(std::round(s.left));
  auto right = static_cast<float>(std::round(s.right));
  auto top = static_cast<float>(std::round(s.top));
  auto bottom = static_cast<float>(std::round(s.bottom));
  trail(g.DrawRectangle(&pen, left, top, right - left, bottom - top));
  // Each tick is drawn twice, pointing inwards from both opposite edges.
  auto xTick = [&](double value, float length) {
    float x = std::round(s.X(value));
    trail(g.DrawLine(&pen, x, bottom, x, bottom - length));
    trail(g.DrawLine(&pen, x, top, x, top + length));
  };
  auto yTick = [&](double value, float length) {
    float y = std::round(s.Y(value));
    trail(g.DrawLine(&pen, left, y, left + length, y));
    trail(g.DrawLine(&pen, right, y, right - length, y));
  };
  for (double v : xTicks.minor) {
    xTick(v, minorTick);
  }
  for (double v : yTicks.minor) {
    yTick(v, minorTick);
  }
  // Labels that would run into the one before, or off the image, are left out: a narrow image
  // shows fewer.
  float lastRight = -INFINITY;
  for (double v : xTicks.major) {
    xTick(v, majorTick);
    std::wstring label = WideFromUtf8(plotting::TickLabel(xTicks, v));
    float width = text.Measure(label, font).Width;
    float x = std::round(s.X(v));
    // A gap of half textEm, 12.5 pixels, is kept. After a label ending at 120, one 40 wide centred
    // at 150 starts at 130, short of 132.5, and is dropped; centred at 160 it starts at 140 and is
    // drawn. A dropped label keeps its tick and leaves lastRight alone, so it does not block the
    // next.
    if (x - width / 2 < lastRight + textEm / 2 || x - width / 2 < 0 ||
        x + width / 2 > static_cast<float>(s.width)) {
      continue;
    }
    lastRight = x + width / 2;
    text.Draw(label, font, gp::PointF(x, bottom + 0.6f * textEm), gp::StringAlignmentCenter,
              gp::StringAlignmentNear);
  }
  yLabelsWidth = 0;
  float lastTop = INFINITY;
  for (double v : yTicks.major) {
    yTick(v, majorTick);
    std::wstring label = WideFromUtf8(plotting::TickLabel(yTicks, v));
    gp::RectF box = text.Measure(label, font);
    float y = std::round(s.Y(v));
    // Relies on the ticks coming in rising order, which moves up the image. With boxes 30 high, a
    // label at 400 has its top at 385; the next at 375 would reach down to 390 and is dropped,
    // while one at 365 ends at 380 and is drawn.
    if (y + box.Height / 2 > lastTop) {
      continue;
    }
    lastTop = y - box.Height / 2;
    yLabelsWidth = std::max(yLabelsWidth, box.Width);
    text.Draw(label, font, gp::PointF(left - 0.5f * textEm, y), gp::StringAlignmentFar,
              gp::StringAlignmentCenter);
  }
}

void drawLine(gp::Graphics& g, const plotting::PreparedPlot& p, const Scale& s,
              StatusTrail& trail) {
  gp::Pen pen(lineColour, lineWidth);
  pen.SetLineJoin(gp::LineJoinRound);
  gp::SolidBrush dot(lineColour);
  std::vector<gp::PointF> points;
  for (const plotting::Run& run : p.runs) {
    // The end of a run is exclusive. A polyline needs two points at least, so a lone point is
    // drawn as a dot, 4 pixels across, to stay visible.
    if (run.end - run.start == 1) {
      float r = lineWidth;
      trail(g.FillEllipse(&dot, s.X(p.x[run.start]) - r, s.Y(p.y[run.start]) - r, 2 * r, 2 * r));
      continue;
    }
    // The buffer is emptied but keeps its memory from run to run. Runs are drawn separately, so no
    // line joins one to the next.
    points.clear();
    for (int i = run.start; i < run.end; ++i) {
      points.emplace_back(s.X(p.x[i]), s.Y(p.y[i]));
    }
    trail(g.DrawLines(&pen, points.data(), static_cast<INT>(points.size())));
  }
}

// The one legend entry, in a framed box at the top right inside the plot area.
void drawLegend(gp::Graphics& g, TextPainter& text, const std::wstring& legend, const Scale& s,
                StatusTrail& trail) {
  // Sizes in UnitPixel do not depend on the resolution of the image.
  gp::Font font(labelFamily, legendEm, gp::FontStyleRegular, gp::UnitPixel);
  gp::RectF box = text.Measure(legend, font);
  float areaWidth = static_cast<float>(s.right - s.left);
  float padding = 0.4f * textEm;
  float sample = 0.05f * areaWidth;
  // From left to right: padding, line sample, padding, text, padding. With an area 910 wide and
  // text 100 wide that is 10 + 45.5 + 10 + 100 + 10 = 175.5 pixels.
  float width = padding + sample + padding + box.Width + padding;
  float height = std::max(box.Height, legendEm) + 0.4f * textEm;
  float right = static_cast<float>(s.right) - 0.01f * areaWidth;
  float top = static_cast<float>(s.top + 0.03 * (s.bottom - s.top));
  float left = std::round(right - width);
  top = std::round(top);
  gp::SolidBrush fill(paper);
  gp::Pen frame(ink, 1);
  // The fill hides whatever part of the plotted line runs behind the box, which is why the legend
  // is drawn after it.
  trail(g.FillRectangle(&fill, left, top, std::round(width), std::round(height)));
  trail(g.DrawRectangle(&frame, left, top, std::round(width), std::round(height)));
  float middle = top + height / 2;
  gp::Pen line(lineColour, lineWidth);
  // The box is drawn before this, with the smoothing off that render set, to keep its edges sharp;
  // the sample is smoothed like the plotted line.
  g.SetSmoothingMode(gp::SmoothingModeAntiAlias);
  trail(g.DrawLine(&line, left + padding, middle, left + padding + sample, middle));
  text.Draw(legend, font, gp::PointF(left + padding + sample + padding, middle),
            gp::StringAlignmentNear, gp::StringAlignmentCenter);
}

// Saves into a stream in memory and copies the bytes out. The stream frees its memory when
// released, which owned does on every way out.
Result<std::string> encodePng(gp::Bitmap& image) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
    return Error("plot: out of memory for the image");
  }
  std::unique_ptr<IStream, void (*)(IStream*)> owned(stream, [](IStream* s) { s->Release(); });
  gp::Status status = image.Save(stream, &pngEncoder, nullptr);
  if (status != gp::Ok) {
    return Error("plot: PNG encoding failed: " + statusText(status));
  }
  ULARGE_INTEGER size{};
  LARGE_INTEGER zero{};
  // Seeking to the end yields the size, and the stream must be rewound before the read. The upper
  // limit keeps the size within the ULONG that Read takes.
  if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &size)) ||
      FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)) || size.QuadPart > 0x7fffffffULL) {
    return Error("plot: PNG encoding failed");
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  ULONG read = 0;
  if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) ||
      read != bytes.size()) {
    return Error("plot: PNG encoding failed");
  }
  return bytes;
}

// Needs GDI+ started and both labelFamily and pngEncoder set. Later drawing covers earlier: axes
// and texts, then the line, then the legend.
Result<std::string> render(const LinePlot& plot, const plotting::PreparedPlot& p) {
  Scale s{};
  s.width = p.widthPixels;
  s.left = areaLeft * p.widthPixels;
  s.right = areaRight * p.widthPixels;
  s.top = areaTop * p.heightPixels;
  s.bottom = areaBottom * p.heightPixels;
  s.xMin = p.xMin;
  s.xSpan = p.xMax - p.xMin;
  s.yMin = p.yMin;
  s.ySpan = p.yMax - p.yMin;
  // Values so far apart that their distance overflows have no scale to draw them at; the
  // picture keeps its frame, texts and legend.
  const bool drawable = std::isfinite(s.xSpan) && std::isfinite(s.ySpan);
  plotting::AxisTicks xTicks =
      plot.TimeAxis ? plotting::ClockTicks(p.xMin, p.xMax) : plotting::NumberTicks(p.xMin, p.xMax);
  plotting::AxisTicks yTicks = plotting::NumberTicks(p.yMin, p.yMax);

  gp::Bitmap image(p.widthPixels, p.heightPixels, PixelFormat24bppRGB);
  // GDI+ constructors do not throw, so each object's status is asked before it is used.
  if (image.GetLastStatus() != gp::Ok) {
    return Error("plot: cannot make the image: " + statusText(image.GetLastStatus()));
  }
  gp::Graphics g(&image);
  if (g.GetLastStatus() != gp::Ok) {
    return Error("plot: cannot draw on the image: " + statusText(g.GetLastStatus()));
  }
  StatusTrail trail;
  trail(g.Clear(paper));
  trail(g.SetTextRenderingHint(gp::TextRenderingHintAntiAlias));
  trail(g.SetSmoothingMode(gp::SmoothingModeNone));
  gp::Font font(labelFamily, textEm, gp::FontStyleRegular, gp::UnitPixel);
  if (font.GetLastStatus() != gp::Ok) {
    return Error("plot: cannot make the font: " + statusText(font.GetLastStatus()));
  }
  TextPainter text(g, trail);

  float yLabelsWidth = 0;
  // Must run before the y axis title is placed, as it measures the tick labels.
  drawAxes(g, text, font, s, xTicks, yTicks, trail, yLabelsWidth);
  auto middleX = static_cast<float>((s.left + s.right) / 2);
  auto middleY = static_cast<float>((s.top + s.bottom) / 2);
  text.Draw(WideFromUtf8(plot.Title), font,
            gp::PointF(middleX, static_cast<float>(s.top) - 0.85f * textEm),
            gp::StringAlignmentCenter, gp::StringAlignmentFar);
  text.Draw(WideFromUtf8(plot.XLabel), font,
            gp::PointF(middleX, static_cast<float>(s.bottom) + 1.85f * textEm),
            gp::StringAlignmentCenter, gp::StringAlignmentNear);
  // The title's centre goes left of the tick labels, but no closer than 15 pixels to the image's
  // edge. With the area starting at 96 and labels 30 wide it is 96 - 12.5 - 30 - 13.75 = 39.75;
  // starting at 60 the sum is 3.75, so 15 is used.
  float yLabelX = std::max(0.6f * textEm, static_cast<float>(s.left) - 0.5f * textEm -
                                              yLabelsWidth - 0.55f * textEm);
  // The origin is moved to the title's centre and the axes are then turned about it, so the text
  // drawn at (0, 0) reads upwards.
  trail(g.TranslateTransform(yLabelX, middleY));
  trail(g.RotateTransform(-90));
  text.Draw(WideFromUtf8(plot.YLabel), font, gp::PointF(0, 0), gp::StringAlignmentCenter,
            gp::StringAlignmentCenter);
  // Without this the clip, the line and the legend would be moved and turned as well.
  trail(g.ResetTransform());

  trail(g.SetSmoothingMode(gp::SmoothingModeAntiAlias));
  // Keeps the thick line and its joins from spilling over the plot area.
  trail(g.SetClip(gp::RectF(static_cast<float>(s.left), static_cast<float>(s.top),
                            static_cast<float>(s.right - s.left),
                            static_cast<float>(s.bottom - s.top))));
  if (drawable) {
    drawLine(g, p, s, trail);
  }
  trail(g.ResetClip());
  trail(g.SetSmoothingMode(gp::SmoothingModeNone));
  drawLegend(g, text, WideFromUtf8(plot.Legend), s, trail);
  if (!trail.Ok()) {
    return Error("plot: drawing failed: " + trail.Text());
  }
  return encodePng(image);
}

// The file is written in one go once the image is whole, like any other output of the service.
Error writeFile(const std::string& path, const std::string& bytes) {
  std::wstring wide = WideFromUtf8(path);
  // An existing file is replaced, and the zero share mode keeps others from opening it until the
  // handle is closed.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return WindowsError("plot: create " + path);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB; done
    // advances by what was really written.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      // Saved first, because CloseHandle may change the last error.
      DWORD code = GetLastError();
      CloseHandle(file);
      return WindowsError("plot: write " + path, code);
    }
    done += written;
  }
  if (!CloseHandle(file)) {
    return WindowsError("plot: write " + path);
  }
  return Error::Success();
}

// The seconds that the local clock is ahead of UTC now.
double localClockOffset() {
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  SYSTEMTIME local;
  FILETIME utcTime;
  FILETIME localTime;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
      !SystemTimeToFileTime(&utc, &utcTime) || !SystemTimeToFileTime(&local, &localTime)) {
    return 0;
  }
  auto ticks = [](const FILETIME& t) {
    return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                  t.dwLowDateTime);
  };
  // File times count tenths of microseconds; zones are whole minutes.
  return static_cast<double>((ticks(localTime) - ticks(utcTime)) / 10000000);
}

} // namespace

// Data that cannot be prepared is refused before GDI+ is touched, and a failed drawing leaves the
// file at path as it was.
Error SaveLinePlotPng(const std::string& path, const LinePlot& plot) {
  auto prepared = plotting::PreparePlot(plot, plot.TimeAxis ? localClockOffset() : 0);
  if (!prepared) {
    return prepared.TakeError();
  }
  // Declared outside the block so that the result outlives the lock; the error is a placeholder
  // until render replaces it.
  Result<std::string> png = Error("plot: not drawn");
  {
    std::lock_guard<std::mutex> hold(plotLock);
    if (Error e = startGdiplus()) {
      return e;
    }
    if (Error e = findLabelFamily()) {
      return e;
    }
    if (Error e = findPngEncoder()) {
      return e;
    }
    png = render(plot, *prepared);
  }
  if (!png) {
    return png.TakeError();
  }
  return writeFile(path, *png);
}

} // namespace platform
