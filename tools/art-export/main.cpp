// art-export: turns one authored SVG into a sprite sheet.
//
//   art-export --svg content/art/characters/Helium.svg --name characters/Helium
//              --out-dir build/bin/content/sprites [--rsvg rsvg-convert] [--densities 1,2]
//
// Every <g id="..."> outside <defs> is a part. Each part becomes one trimmed PNG per density
// holding only its own drawing (named sub-parts are left out; they are sprites of their own),
// and one entry of <out-dir>/<name>.json with its rectangle, pivot, parent, draw order, sorting
// layer and initial visibility. The format is described in content/art/README.md.
//
// All parts of one SVG are rendered in one rsvg-convert run per density: the exporter lays the
// parts out in a grid of cells, each cell a copy of the canvas in which only one part is visible
// (SVG visibility inherits and can be switched back on below a hidden ancestor, so transforms,
// styles and group opacity of the ancestors still apply). That keeps the process count at two
// per SVG whatever the number of parts.
//
// Any fault (unreadable XML, no viewBox, duplicate ids, a reference the copies would break,
// rsvg-convert failing) prints "<svg file>: error: ..." and exits with status 1, leaving the
// previous sheet in place.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

namespace fs = std::filesystem;

namespace {

// Turns the named groups of one SVG into trimmed PNGs and a JSON sheet. ParseArgs fills Options,
// and SheetExporter::Run then loads the XML, collects the parts, writes a temporary atlas SVG with
// one cell per part, has it rendered per density, cuts the cells out and writes the JSON last. The
// position of a part in the parts vector ties the steps together: it is the cell number, the
// marker in the copied XML and the parent link. Faults travel as exceptions up to main, which
// turns them into a message and an exit status.
struct ExportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    fs::path svg;
    std::string name;
    fs::path outDir;
    std::string rsvg = "rsvg-convert";
    // The order counts: images are stored in this order, and PivotOf measures the first one.
    std::vector<int> densities{1, 2};
};

// One trimmed picture of a part. Dividing by scale gives canvas units: x = 10 at density 2 is 5
// units from the left edge.
struct Image {
    int scale = 1;
    int x = 0, y = 0, w = 0, h = 0; // in pixels of this density, from the canvas' top-left
    std::string file;               // relative to the sprites folder
};

// Parts are stored in document order, so a parent has a smaller index than its sub-parts. Links
// are indexes, not pointers, because the vector grows while it is being filled.
struct Part {
    std::string id;
    std::string path;
    int parent = -1;
    // A handle into the exporter's loaded document, usable as long as that document lives.
    pugi::xml_node node;
    bool hidden = false;
    std::string layer;
    std::optional<std::pair<double, double>> pivot; // authored, canvas units
    int groupIndex = 0;   // drawing elements painted before the group opens
    int drawIndex = -1;   // index of the part's first own drawing element, -1 for none
    std::vector<Image> images;
};

// Elements that never draw by themselves; their subtrees hold no parts.
const std::set<std::string> RESOURCE_ELEMENTS = {
    "defs",   "style", "linearGradient", "radialGradient", "clipPath", "mask", "pattern",
    "filter", "symbol", "marker", "title", "desc", "metadata"};

// The check for npos is needed for blank text: substr would throw when given npos as its start.
std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    auto e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Accepts commas and white space alike: "0,0 300 400" gives four numbers. Empty text, as from a
// missing attribute, gives an empty list, so callers check the count.
std::vector<double> Numbers(const std::string& text) {
    std::string s = text;
    std::replace(s.begin(), s.end(), ',', ' ');
    std::istringstream in(s);
    std::vector<double> out;
    double v;
    while (in >> v) out.push_back(v);
    // The loop ends in a failed read either way. At the end of the text everything was consumed;
    // with "10 px" it stops before the p, and that is an error.
    if (!in.eof()) throw ExportError("not a list of numbers: \"" + text + "\"");
    return out;
}

bool IsResource(pugi::xml_node n) { return RESOURCE_ELEMENTS.count(n.name()) > 0; }

// Looks at the display attribute; a display property inside a style attribute is not considered.
bool IsDisplayNone(pugi::xml_node n) { return Trim(n.attribute("display").value()) == "none"; }

// Ids that a rendered element may point at with url(#id) or href="#id".
std::vector<std::string> ReferencedIds(pugi::xml_node n) {
    std::vector<std::string> ids;
    for (auto a : n.attributes()) {
        std::string v = a.value();
        std::string an = a.name();
        // A link that does not start with # points outside the document and is passed over; "#hat"
        // gives "hat".
        if ((an == "href" || an == "xlink:href") && !v.empty() && v[0] == '#')
            ids.push_back(v.substr(1));
        // One attribute can hold several references: "fill:url(#a);stroke:url(#b)" yields a and b.
        // The 5 is the length of "url(#"; without a closing bracket nothing is added.
        for (size_t p = v.find("url(#"); p != std::string::npos; p = v.find("url(#", p + 1)) {
            size_t e = v.find(')', p);
            if (e != std::string::npos) ids.push_back(Trim(v.substr(p + 5, e - p - 5)));
        }
    }
    return ids;
}

// Holds the state of one export and is meant for one Run, since the parts are appended and not
// cleared. The steps build on each other: WriteAtlas sets the grid that Slice cuts by, and Slice
// fills the image lists that the last two steps read.
class SheetExporter {
public:
    explicit SheetExporter(Options o) : opt(std::move(o)) {}

    void Run() {
        Load();
        CollectParts();
        if (parts.empty()) throw ExportError("no named groups (<g id=...>) to export");
        fs::path sheetDir = opt.outDir / opt.name;
        // Also makes the folder the atlas goes into: for the name characters/Helium the atlas is
        // characters/Helium.atlas.svg, beside the folder Helium.
        fs::create_directories(sheetDir);
        fs::path atlasSvg = opt.outDir / (opt.name + ".atlas.svg");
        WriteAtlas(atlasSvg);
        Render(atlasSvg);
        for (int s : opt.densities) Slice(s, sheetDir);
        for (int s : opt.densities) fs::remove(AtlasPng(atlasSvg, s));
        fs::remove(atlasSvg);
        // Has to follow the slicing of all densities: it deletes what is not in the image lists,
        // and before that the lists are empty.
        RemoveStaleImages(sheetDir);
        WriteSheet();
    }

private:
    Options opt;
    pugi::xml_document doc;
    int width = 0, height = 0;
    // The sheet's reference point in canvas units, and the pivot of last resort for parts without
    // a picture.
    double originX = 0, originY = 0;
    std::vector<Part> parts;
    // Ids found in resource subtrees, the permitted targets of references.
    std::set<std::string> resourceIds;
    // The cell grid; Slice must use the same values the atlas was written with.
    int cols = 1, rows = 1;

    void Load() {
        pugi::xml_parse_result r = doc.load_file(opt.svg.c_str());
        if (!r) {
            throw ExportError("XML error at byte " + std::to_string(r.offset) + ": " +
                              r.description());
        }
        pugi::xml_node root = doc.document_element();
        if (std::string(root.name()) != "svg") throw ExportError("the root element is not <svg>");
        auto vb = Numbers(root.attribute("viewBox").value());
        // A missing viewBox gives no numbers and ends here as well. Whole sizes are required
        // because cells start at multiples of width and height, which then fall on whole pixels at
        // every density.
        if (vb.size() != 4 || vb[0] != 0 || vb[1] != 0 || vb[2] <= 0 || vb[3] <= 0 ||
            vb[2] != std::floor(vb[2]) || vb[3] != std::floor(vb[3])) {
            throw ExportError("needs viewBox=\"0 0 W H\" with whole positive W and H");
        }
        width = static_cast<int>(vb[2]);
        height = static_cast<int>(vb[3]);
        // Without data-origin the origin is the middle of the bottom edge: a canvas of 300 by 400
        // gives (150, 400).
        originX = width / 2.0;
        originY = height;
        if (auto o = root.attribute("data-origin")) {
            auto v = Numbers(o.value());
            if (v.size() != 2) throw ExportError("data-origin needs two numbers");
            originX = v[0];
            originY = v[1];
        }
    }

    // Walks the tree depth first in document order, which is also paint order, and checks
    // references only afterwards, because a resource may be defined behind the element that uses
    // it.
    void CollectParts() {
        std::set<std::string> allIds;
        std::vector<std::pair<std::string, std::string>> references; // (from id-less, to)
        pugi::xml_node root = doc.document_element();
        std::string rootLayer = root.attribute("data-layer").as_string("Default");

        // Carries the walk's shared state; what differs from branch to branch, such as the
        // enclosing part and the layer, goes down as arguments.
        struct Walker {
            SheetExporter& ex;
            std::set<std::string>& allIds;
            std::vector<std::pair<std::string, std::string>>& refs;
            int leaves = 0;
            void Visit(pugi::xml_node n, bool inResource, int parentPart,
                       const std::string& layer) {
                for (pugi::xml_node c : n.children()) {
                    if (c.type() != pugi::node_element) continue;
                    std::string id = c.attribute("id").value();
                    // Ids must be unique among resources too: they name image files, identify
                    // parents in the JSON and are the targets of references.
                    if (!id.empty() && !allIds.insert(id).second)
                        throw ExportError("duplicate id \"" + id + "\"");
                    bool res = inResource || IsResource(c);
                    if (res && !id.empty()) ex.resourceIds.insert(id);
                    // The layer is inherited: the nearest ancestor with data-layer decides, and
                    // the root's value or "Default" applies where there is none.
                    std::string lay = c.attribute("data-layer").as_string(layer.c_str());
                    int part = parentPart;
                    static const std::set<std::string> containers = {"g", "svg", "a", "switch"};
                    // Containers draw nothing themselves. Any other element outside resources
                    // takes the next paint number and is credited to the nearest named group, also
                    // through unnamed groups in between.
                    if (!res && !containers.count(c.name())) {
                        if (parentPart >= 0 && ex.parts[parentPart].drawIndex < 0)
                            ex.parts[parentPart].drawIndex = leaves;
                        ++leaves;
                    }
                    if (!res) {
                        // Collected from drawn elements; references between resources are not
                        // checked here.
                        for (auto& to : ReferencedIds(c)) refs.emplace_back(id, to);
                        if (!id.empty() && std::string(c.name()) == "g") {
                            Part p;
                            p.id = id;
                            p.parent = parentPart;
                            // The parent was stored before its children are visited, so its path
                            // is already complete: an arm inside a body becomes "body/arm".
                            p.path = parentPart < 0 ? id : ex.parts[parentPart].path + "/" + id;
                            p.node = c;
                            p.hidden = IsDisplayNone(c);
                            p.layer = lay;
                            p.groupIndex = leaves;
                            if (auto pv = c.attribute("data-pivot")) {
                                auto v = Numbers(pv.value());
                                if (v.size() != 2)
                                    throw ExportError("data-pivot of \"" + id +
                                                      "\" needs two numbers");
                                p.pivot = std::make_pair(v[0], v[1]);
                            }
                            // The index is taken before the push, so it is the new part's own;
                            // from here down it replaces the enclosing part for the children.
                            part = static_cast<int>(ex.parts.size());
                            ex.parts.push_back(p);
                        }
                    }
                    Visit(c, res, part, lay);
                }
            }
        };
        Walker{*this, allIds, references}.Visit(root, false, -1, rootLayer);
        for (auto& [from, to] : references) {
            // The copies in the atlas lose their ids, so a reference to a drawn element would
            // point at nothing there. Refusing it here gives a clear message instead of an
            // incomplete picture.
            if (!resourceIds.count(to)) {
                throw ExportError("reference to #" + to +
                                  " which is not inside <defs> (only resources may be shared)");
            }
        }
    }

    // Builds the temporary SVG: shared resources first, then one nested svg per part, each with a
    // full copy of the drawing that IsolatePart reduces to that part.
    void WriteAtlas(const fs::path& file) {
        int n = static_cast<int>(parts.size());
        // Picks the columns so that the atlas comes out roughly square. Ten parts of 300 by 400
        // give sqrt(13.3) = 3.65, so 4 columns; rounding up gives 3 rows and an atlas of 1200 by
        // 1200.
        cols = std::max(1, static_cast<int>(std::lround(std::sqrt(n * double(height) / width))));
        rows = (n + cols - 1) / cols;

        pugi::xml_node root = doc.document_element();
        // A temporary mark that append_copy carries into each cell, where the handles of the
        // original nodes are of no use.
        for (size_t i = 0; i < parts.size(); ++i)
            parts[i].node.append_attribute("data-export-part") = static_cast<int>(i);

        pugi::xml_document atlas;
        pugi::xml_node svg = atlas.append_child("svg");
        svg.append_attribute("xmlns") = "http://www.w3.org/2000/svg";
        svg.append_attribute("xmlns:xlink") = "http://www.w3.org/1999/xlink";
        svg.append_attribute("width") = cols * width;
        svg.append_attribute("height") = rows * height;
        std::string vb = "0 0 " + std::to_string(cols * width) + " " + std::to_string(rows * height);
        svg.append_attribute("viewBox") = vb.c_str();
        for (pugi::xml_node c : root.children()) {
            // Copied once at the top and with their ids, so that all cells can refer to them
            // without repeating an id.
            if (c.type() == pugi::node_element && IsResource(c)) svg.append_copy(c);
        }
        for (int k = 0; k < n; ++k) {
            pugi::xml_node cell = svg.append_child("svg");
            // Cells fill row by row: with 4 columns part 6 is in column 2 of row 1, at (600, 400)
            // for a canvas of 300 by 400. Slice repeats this arithmetic, so the two must change
            // together.
            cell.append_attribute("x") = (k % cols) * width;
            cell.append_attribute("y") = (k / cols) * height;
            cell.append_attribute("width") = width;
            cell.append_attribute("height") = height;
            std::string cvb = "0 0 " + std::to_string(width) + " " + std::to_string(height);
            cell.append_attribute("viewBox") = cvb.c_str();
            // Cuts off drawing that reaches beyond the canvas; otherwise it would show up in the
            // neighbouring part's picture.
            cell.append_attribute("overflow") = "hidden";
            // Inherited settings on the root, such as fill or style, must reach the copies. Left
            // out are those the cell sets itself, the id, which would repeat, and those without
            // effect on the picture.
            for (auto a : root.attributes()) {
                std::string an = a.name();
                if (an == "width" || an == "height" || an == "viewBox" || an == "id" ||
                    an == "x" || an == "y" || an == "version" || an.rfind("xmlns", 0) == 0 ||
                    an.rfind("data-", 0) == 0 || an == "visibility")
                    continue;
                cell.append_attribute(a.name()) = a.value();
            }
            // Everything in the cell inherits this, until IsolatePart switches one part on again.
            cell.append_attribute("visibility") = "hidden";
            for (pugi::xml_node c : root.children()) {
                if (c.type() == pugi::node_element && !IsResource(c)) cell.append_copy(c);
            }
            IsolatePart(cell, k);
        }
        // Takes the marks off the loaded document once the copies are made.
        for (auto& p : parts) p.node.remove_attribute("data-export-part");
        if (!atlas.save_file(file.c_str(), "", pugi::format_raw))
            throw ExportError("cannot write " + file.string());
    }

    // In one cell's copy of the canvas, shows part k alone.
    static void IsolatePart(pugi::xml_node cell, int k) {
        pugi::xml_node target;
        std::vector<pugi::xml_node> stack{cell};
        // All elements are gathered first and changed afterwards, so the walk does not depend on
        // the edits.
        std::vector<pugi::xml_node> all;
        while (!stack.empty()) {
            pugi::xml_node n = stack.back();
            stack.pop_back();
            for (pugi::xml_node c : n.children()) {
                if (c.type() != pugi::node_element) continue;
                all.push_back(c);
                stack.push_back(c);
            }
        }
        for (pugi::xml_node e : all) {
            // Each cell holds a copy of the same drawing, so kept ids would occur once per part.
            e.remove_attribute("id");
            // Authored visibility would override the inherited value and could show other parts;
            // removing it also means the attribute can be appended below without a double.
            e.remove_attribute("visibility");
            if (auto a = e.attribute("data-export-part"); a && a.as_int() == k) target = e;
        }
        target.append_attribute("visibility") = "visible";
        // Visibility cannot bring back what display="none" removes, so that is lifted on the way
        // from the part up to the cell. A part that starts hidden thus still gets its picture, and
        // its state goes into the JSON.
        for (pugi::xml_node a = target; a && a != cell; a = a.parent()) {
            if (IsDisplayNone(a)) a.remove_attribute("display");
        }
        // Named parts below the target are sprites of their own.
        std::vector<pugi::xml_node> below;
        for (pugi::xml_node c : target.children()) below.push_back(c);
        while (!below.empty()) {
            pugi::xml_node n = below.back();
            below.pop_back();
            if (n.type() != pugi::node_element) continue;
            if (n.attribute("data-export-part")) {
                // There is no need to go deeper: everything below inherits hidden, including parts
                // nested further down.
                n.append_attribute("visibility") = "hidden";
                continue;
            }
            for (pugi::xml_node c : n.children()) below.push_back(c);
        }
        // The marks have done their work and are kept out of the atlas file.
        for (pugi::xml_node e : all) e.remove_attribute("data-export-part");
    }

    // The one place that forms this name, because Render, Slice and Run must agree on it: density
    // 2 of Helium.atlas.svg is Helium.atlas.svg.2.png.
    static fs::path AtlasPng(const fs::path& atlasSvg, int scale) {
        return fs::path(atlasSvg.string() + "." + std::to_string(scale) + ".png");
    }

    // Runs the renderer for the densities side by side. std::system blocks, hence a thread for
    // each; every thread writes its own slot of results, so no lock is needed.
    void Render(const fs::path& atlasSvg) {
        std::vector<std::thread> threads;
        std::vector<int> results(opt.densities.size(), 0);
        for (size_t i = 0; i < opt.densities.size(); ++i) {
            // The index is captured by value, as the loop moves on while the thread is running.
            threads.emplace_back([&, i] {
                std::string cmd = "'" + opt.rsvg + "' -z " + std::to_string(opt.densities[i]) +
                                  " -o '" + AtlasPng(atlasSvg, opt.densities[i]).string() +
                                  "' '" + atlasSvg.string() + "'";
                results[i] = std::system(cmd.c_str());
            });
        }
        // All threads are joined before a failure is thrown: destroying a thread that is still
        // joinable ends the program.
        for (auto& t : threads) t.join();
        for (size_t i = 0; i < results.size(); ++i) {
            if (results[i] != 0) {
                throw ExportError("rsvg-convert failed at density " +
                                  std::to_string(opt.densities[i]) + " (status " +
                                  std::to_string(results[i]) + ")");
            }
        }
    }

    std::string ImageFile(const Part& p, int scale) const {
        std::string f = opt.name + "/" + p.id;
        if (scale != 1) f += "@" + std::to_string(scale) + "x";
        return f + ".png";
    }

    // Cuts one density's render into cells, finds the box of visible pixels in each and saves it
    // as a PNG. SDL surfaces are freed by hand, so each throw has to release what is held at that
    // point.
    void Slice(int scale, const fs::path& sheetDir) {
        fs::path png = AtlasPng(fs::path(opt.outDir / (opt.name + ".atlas.svg")), scale);
        SDL_Surface* loaded = IMG_Load(png.c_str());
        if (!loaded) throw ExportError(std::string("cannot read the render: ") + IMG_GetError());
        // This format has the bytes in the order R, G, B, A on any machine, so the fourth byte of
        // a pixel is its alpha.
        SDL_Surface* atlas = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!atlas) throw ExportError(std::string("cannot convert the render: ") + SDL_GetError());
        const int cw = width * scale, ch = height * scale;
        // Without this check the loops below could read beyond the pixel buffer; a larger render
        // does no harm.
        if (atlas->w < cols * cw || atlas->h < rows * ch) {
            SDL_FreeSurface(atlas);
            throw ExportError("the render is smaller than expected");
        }
        auto* px = static_cast<const uint8_t*>(atlas->pixels);
        for (size_t k = 0; k < parts.size(); ++k) {
            int ox = static_cast<int>(k % cols) * cw, oy = static_cast<int>(k / cols) * ch;
            // Starts as an inverted, empty box that the first visible pixel makes valid. If x1 is
            // still -1 afterwards, the cell is blank.
            int x0 = cw, y0 = ch, x1 = -1, y1 = -1;
            for (int y = 0; y < ch; ++y) {
                // Rows are pitch bytes apart, which may be more than 4 times the width. The
                // product is formed in size_t so that a large atlas does not overflow int.
                const uint8_t* row = px + size_t(oy + y) * atlas->pitch + size_t(ox) * 4;
                for (int x = 0; x < cw; ++x) {
                    // Any alpha above zero counts, so faint antialiased edges stay in the picture.
                    if (row[x * 4 + 3] != 0) {
                        x0 = std::min(x0, x);
                        x1 = std::max(x1, x);
                        y0 = std::min(y0, y);
                        y1 = std::max(y1, y);
                    }
                }
            }
            if (x1 < 0) continue; // a pure container: a node without a picture
            // Both ends of the box are inclusive, hence the + 1: columns 10 to 14 are 5 pixels
            // wide. The position is relative to the cell and so to the canvas.
            Image img{scale, x0, y0, x1 - x0 + 1, y1 - y0 + 1, ImageFile(parts[k], scale)};
            SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, img.w, img.h, 32,
                                                              SDL_PIXELFORMAT_RGBA32);
            for (int y = 0; y < img.h; ++y) {
                std::copy_n(px + size_t(oy + y0 + y) * atlas->pitch + size_t(ox + x0) * 4,
                            size_t(img.w) * 4,
                            static_cast<uint8_t*>(out->pixels) + size_t(y) * out->pitch);
            }
            fs::path dest = opt.outDir / img.file;
            // Written under another name and then renamed, so the real name does not appear with a
            // half-written picture.
            fs::path tmp = dest.string() + ".tmp";
            int rc = IMG_SavePNG(out, tmp.c_str());
            SDL_FreeSurface(out);
            if (rc != 0) {
                SDL_FreeSurface(atlas);
                throw ExportError("cannot write " + dest.string() + ": " + IMG_GetError());
            }
            fs::rename(tmp, dest);
            parts[k].images.push_back(img);
        }
        SDL_FreeSurface(atlas);
        (void)sheetDir;
    }

    // Deletes PNGs left from earlier exports, such as those of a part that was renamed or of a
    // density no longer asked for. Other file types and subfolders are left alone.
    void RemoveStaleImages(const fs::path& sheetDir) {
        std::set<std::string> keep;
        for (auto& p : parts)
            for (auto& i : p.images) keep.insert((opt.outDir / i.file).filename().string());
        for (auto& e : fs::directory_iterator(sheetDir)) {
            if (e.path().extension() == ".png" && !keep.count(e.path().filename().string()))
                fs::remove(e.path());
        }
    }

    // Pivot: authored data-pivot, else the centre of the part's own picture, else of its
    // sub-parts' pictures, else the sheet's origin.
    std::pair<double, double> PivotOf(size_t k) const {
        if (parts[k].pivot) return *parts[k].pivot;
        double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
        for (size_t j = 0; j < parts.size(); ++j) {
            bool inside = false;
            // Climbs from part j to the top; j counts if k is met on the way, and k itself counts
            // too.
            for (int a = static_cast<int>(j); a >= 0; a = parts[a].parent)
                if (a == static_cast<int>(k)) inside = true;
            if (!inside || parts[j].images.empty()) continue;
            // Once k has a picture of its own, its sub-parts no longer influence the centre.
            if (j != k && !parts[k].images.empty()) continue;
            // Any density would do, since dividing by scale brings it back to canvas units; the
            // first one is used.
            const Image& i = parts[j].images.front();
            x0 = std::min(x0, double(i.x) / i.scale);
            y0 = std::min(y0, double(i.y) / i.scale);
            x1 = std::max(x1, double(i.x + i.w) / i.scale);
            y1 = std::max(y1, double(i.y + i.h) / i.scale);
        }
        // The box is still inverted, so neither the part nor anything below it has a picture.
        if (x1 < x0) return {originX, originY};
        // The centre rounded to a tenth of a unit: edges at 10 and 15.5 give 25.5 x 5 = 127.5,
        // rounded to 128, so 12.8.
        return {std::round((x0 + x1) * 5) / 10, std::round((y0 + y1) * 5) / 10};
    }

    // Writes the JSON from the finished parts. The ordered type keeps the keys in the order they
    // are set here.
    void WriteSheet() {
        using nlohmann::ordered_json;
        ordered_json j;
        j["format"] = "chirp-sprite-sheet";
        j["version"] = 1;
        j["name"] = opt.name;
        j["source"] = opt.svg.filename().string();
        j["canvas"] = {{"width", width}, {"height", height}};
        j["origin"] = {{"x", originX}, {"y", originY}};
        j["densities"] = opt.densities;
        // Draw order: where the part's own picture is painted in the document, which may be
        // after sub-parts drawn behind it.
        std::vector<size_t> byPaint(parts.size());
        for (size_t k = 0; k < parts.size(); ++k) byPaint[k] = k;
        // For a body whose arm is drawn first and whose own path follows, the arm has drawIndex 0
        // and the body 1, so the arm lies behind. A group without drawing of its own uses the
        // count at its opening.
        auto key = [&](size_t k) {
            return parts[k].drawIndex >= 0 ? parts[k].drawIndex : parts[k].groupIndex;
        };
        // Stable, because ties are common: an empty container has the same key as its first drawn
        // sub-part and keeps its place in front of it.
        std::stable_sort(byPaint.begin(), byPaint.end(),
                         [&](size_t a, size_t b) { return key(a) < key(b); });
        std::vector<size_t> order(parts.size());
        // Turns the sorted list round into a rank per part: byPaint {1, 0} gives part 1 rank 0 and
        // part 0 rank 1. The sprites themselves stay in document order.
        for (size_t r = 0; r < byPaint.size(); ++r) order[byPaint[r]] = r;
        ordered_json sprites = ordered_json::array();
        for (size_t k = 0; k < parts.size(); ++k) {
            const Part& p = parts[k];
            ordered_json s;
            s["id"] = p.id;
            s["path"] = p.path;
            s["parent"] = p.parent < 0 ? ordered_json(nullptr) : ordered_json(parts[p.parent].id);
            s["order"] = order[k];
            s["layer"] = p.layer;
            s["hidden"] = p.hidden;
            auto [px, py] = PivotOf(k);
            s["pivot"] = {{"x", px}, {"y", py}};
            ordered_json imgs = ordered_json::array();
            for (auto& i : p.images) {
                imgs.push_back({{"scale", i.scale}, {"file", i.file}, {"x", i.x}, {"y", i.y},
                                {"w", i.w}, {"h", i.h}});
            }
            s["images"] = imgs;
            sprites.push_back(s);
        }
        j["sprites"] = sprites;
        fs::path dest = opt.outDir / (opt.name + ".json");
        fs::path tmp = dest.string() + ".tmp";
        {
            // The inner block closes the stream before the file is renamed into place.
            std::ofstream out(tmp);
            out << j.dump(1) << "\n";
            if (!out) throw ExportError("cannot write " + tmp.string());
        }
        fs::rename(tmp, dest);
    }
};

// Throws for anything it does not understand, including a missing required option; main then ends
// with status 2.
Options ParseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i past the value as well, so the loop does not take the value for an option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        if (a == "--svg") o.svg = next();
        else if (a == "--name") o.name = next();
        else if (a == "--out-dir") o.outDir = next();
        else if (a == "--rsvg") o.rsvg = next();
        else if (a == "--densities") {
            // A given list replaces the default 1,2 instead of adding to it.
            o.densities.clear();
            for (double d : Numbers(next())) {
                // Only whole densities from 1 up: the cell size in pixels is the canvas size times
                // the density, calculated in int.
                if (d < 1 || d != std::floor(d)) throw std::invalid_argument("bad density");
                o.densities.push_back(static_cast<int>(d));
            }
        } else throw std::invalid_argument("unknown argument " + a);
    }
    // The densities can be empty here only when --densities was given a blank value.
    if (o.svg.empty() || o.name.empty() || o.outDir.empty() || o.densities.empty())
        throw std::invalid_argument("usage: art-export --svg FILE --name NAME --out-dir DIR "
                                    "[--rsvg PROGRAM] [--densities 1,2]");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    // Declared outside the try blocks because the second handler still needs the SVG's name; the
    // exporter works on its own copy.
    Options opt;
    try {
        opt = ParseArgs(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "art-export: %s\n", e.what());
        return 2;
    }
    try {
        SheetExporter(opt).Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: error: %s\n", opt.svg.c_str(), e.what());
        return 1;
    }
    return 0;
}
