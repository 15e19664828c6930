// The report-template generator: makes the families of report templates
// from the templates beside it, so that the variants of a family (grouping,
// depth, paper) never drift apart by hand.
//
//   tarvo_report_templates <templates folder> <reports folder>           writes them
//   tarvo_report_templates --check <templates folder> <reports folder>   fails on a difference
//
// The format (docs/reports.md): a line whose first non-blank character is
// `%` is a directive, every other line is text written out with its ${…}
// replaced. Rendering starts at reports.tpl, whose `file` lines name the
// files to make. Every name is checked: an unset one, an unknown directive
// or a file made twice stops the run with the template's file and line.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// main catches this type and turns it into a message on stderr and exit code 2, so a template
// error ends the run before anything is written.
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Lines count from 1. The default 0 shows up when reports.tpl itself cannot be opened, because
// run() has no calling line to give.
struct Where {
  std::string file;
  int line = 0;
  std::string at() const { return file + ":" + std::to_string(line) + ": "; }
};

// Being noreturn, it may stand as the last statement of a function that returns a value, as in
// closing_brace.
[[noreturn]] void fail(const Where& w, const std::string& what) { throw Fault(w.at() + what); }

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Where the { of a ${ at `open` closes, counting the braces of the report
// formulas ({medicines.mname}) it may hold.
size_t closing_brace(const std::string& s, size_t open, const Where& w) {
  // `open` must point at the { itself, so the first step raises depth to 1. For {a?{b}} the depth
  // goes 1, 2, 1, 0 and the last } is returned.
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    if (s[i] == '{') ++depth;
    else if (s[i] == '}' && --depth == 0) return i;
  }
  fail(w, "a ${ without its }");
}

// Splits directive arguments at blanks; "…" and ${…} stay whole.
std::vector<std::string> tokens(const std::string& s, const Where& w) {
  std::vector<std::string> out;
  std::string cur;
  bool in_token = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ' ' || c == '\t') {
      // A run of blanks ends one token at most, so no empty tokens arise.
      if (in_token) out.push_back(cur), cur.clear(), in_token = false;
      continue;
    }
    in_token = true;
    if (c == '"') {
      const auto end = s.find('"', i + 1);
      if (end == std::string::npos) fail(w, "a \" without its closing \"");
      // The quotes stay in the token: title="a b" becomes one token with both quotes, and
      // arguments() takes them off later.
      cur += s.substr(i, end - i + 1);
      i = end;
    } else if (c == '$' && i + 1 < s.size() && s[i + 1] == '{') {
      // Blanks and quotes inside ${…} are skipped over here, so ${a + b} stays one token and is
      // evaluated at rendering.
      const auto end = closing_brace(s, i + 1, w);
      cur += s.substr(i, end - i + 1);
      i = end;
    } else {
      cur += c;
    }
  }
  if (in_token) out.push_back(cur);
  return out;
}

// Nodes are built by position with brace lists, so a new or moved field means changing each such
// list in Parser::block.
struct Node {
  enum Kind { text, set, param, if_, for_, include, define, file, error } kind;
  Where where;
  std::string a, b;  // text; name and value; loop name and list; what to include; path and template
  std::vector<std::string> args;  // name=value of include and file
  std::vector<std::pair<std::string, std::vector<Node>>> branches;  // if: condition and body ("" for else)
  std::vector<Node> body;                                           // for, define
};
using Nodes = std::vector<Node>;

// Turns the lines of one template into a tree by recursive descent. Nested blocks share the read
// position i_, so a nested block() call leaves off just after the line that ended it. No value is
// looked up here; names and conditions are resolved at rendering.
class Parser {
 public:
  Parser(std::string file, std::vector<std::string> lines) : file_(std::move(file)), lines_(std::move(lines)) {}

  Nodes parse() {
    std::string stop;
    Nodes nodes = block(stop);
    // At the outermost level a block may end only by running out of lines; a leftover stop word
    // has no opener.
    if (!stop.empty()) fail(here(), "'" + stop + "' without its if, for or define");
    return nodes;
  }

 private:
  // i_ is the index of the next line to read, which equals the 1-based number of the line just
  // read. It is right only after block() has advanced i_.
  Where here() const { return {file_, static_cast<int>(i_)}; }

  // Reads nodes up to an `end`, `elif` or `else` of this level, named in `stop`.
  Nodes block(std::string& stop) {
    Nodes nodes;
    // An empty stop on return means the lines ran out, which callers report as a missing end.
    stop.clear();
    while (i_ < lines_.size()) {
      const std::string line = lines_[i_++];
      const std::string t = trim(line);
      if (t.empty() || t[0] != '%') {
        // The untrimmed line is kept, so indentation reaches the output. Blank lines become text
        // nodes too.
        nodes.push_back({Node::text, here(), line, {}, {}, {}, {}});
        continue;
      }
      const std::string d = trim(t.substr(1));
      // A lone % and a line starting %# are template comments: they leave no node and so no blank
      // line in the output.
      if (d.empty() || d[0] == '#') continue;
      const auto space = d.find_first_of(" \t");
      const std::string word = d.substr(0, space);
      const std::string rest = space == std::string::npos ? "" : trim(d.substr(space));
      const Where w = here();
      // The name cannot hold =, so the first = splits: a = b = c gives the name a and the value "b
      // = c".
      static const std::regex assignment(R"(^([A-Za-z_][A-Za-z0-9_.]*)\s*=(.*)$)");
      std::smatch m;
      if (word == "end" || word == "else" || word == "elif") {
        stop = word;
        // One member serves all nesting levels. The caller must read it right after block()
        // returns, before another block overwrites it.
        stop_condition_ = rest;
        return nodes;
      } else if (word == "set" || word == "param") {
        if (!std::regex_match(rest, m, assignment)) fail(w, word + " needs: " + word + " name = value");
        nodes.push_back({word == "set" ? Node::set : Node::param, w, m[1], trim(m[2]), {}, {}, {}});
      } else if (word == "if") {
        if (rest.empty()) fail(w, "an if without its condition");
        Node n{Node::if_, w, {}, {}, {}, {}, {}};
        std::string condition = rest;
        // Each round reads one branch and then looks at the word that ended it. The lines if a,
        // elif b, else, end give branches with the conditions "a", "b" and "".
        for (;;) {
          std::string s;
          Nodes body = block(s);
          n.branches.emplace_back(condition, std::move(body));
          if (s == "end") break;
          if (s.empty()) fail(w, "an if without its end");
          // An empty condition marks the else branch, so after it only end is accepted. An elif
          // must therefore have a condition, or it would pass for an else.
          if (n.branches.back().first.empty()) fail(here(), "a branch after the else");
          condition = s == "else" ? "" : stop_condition_;
          if (s == "elif" && condition.empty()) fail(here(), "an elif without its condition");
        }
        nodes.push_back(std::move(n));
      } else if (word == "for") {
        // The list may be missing: "for x in" parses, and its body is rendered zero times.
        static const std::regex loop(R"(^([A-Za-z_][A-Za-z0-9_.]*)\s+in(\s.*)?$)");
        if (!std::regex_match(rest, m, loop)) fail(w, "for needs: for name in words");
        Node n{Node::for_, w, m[1], trim(m[2]), {}, {}, {}};
        n.body = closed_block(w, "for");
        nodes.push_back(std::move(n));
      } else if (word == "define") {
        Node n{Node::define, w, rest, {}, {}, {}, {}};
        if (words(rest).size() != 1) fail(w, "define needs one name");
        n.body = closed_block(w, "define");
        nodes.push_back(std::move(n));
      } else if (word == "include" || word == "file") {
        auto t = tokens(rest, w);
        // The leading tokens are positional, path and template for file, one name for include. The
        // rest are kept raw; arguments() checks their name=value form at rendering.
        const size_t named = word == "file" ? 2 : 1;
        if (t.size() < named) fail(w, word == "file" ? "file needs a path and a template" : "include needs a name");
        Node n{word == "file" ? Node::file : Node::include, w, t[0], named == 2 ? t[1] : "", {}, {}, {}};
        n.args.assign(t.begin() + named, t.end());
        nodes.push_back(std::move(n));
      } else if (word == "error") {
        nodes.push_back({Node::error, w, rest, {}, {}, {}, {}});
      } else {
        fail(w, "unknown directive '" + word + "'");
      }
    }
    return nodes;
  }

  // Reads the body of a for or define, where an elif or else is as wrong as a missing end. The
  // error names the opening line, not the place where reading stopped.
  Nodes closed_block(const Where& w, const std::string& what) {
    std::string s;
    Nodes body = block(s);
    if (s != "end") fail(w, "a " + what + " without its end");
    return body;
  }

  std::string file_;
  std::vector<std::string> lines_;
  size_t i_ = 0;
  std::string stop_condition_;
};

// Renders the node trees. All templates share one set of variables and defined blocks; include and
// for undo only the names they bind, while file restores both maps whole.
class Generator {
 public:
  explicit Generator(fs::path dir) : dir_(std::move(dir)) {}

  // Every file the list of files makes, by its path under the reports folder.
  std::map<std::string, std::string> run() {
    // The null output means "not inside a file": there only blank text lines are allowed.
    render(load("reports.tpl", {}), nullptr);
    return files_;
  }

 private:
  // An include binds its arguments (and a template's declared parameters)
  // for its own length; whatever it sets otherwise stays set after it.
  struct Frame {
    // The value each name had before its first binding in this frame; nullopt means it was not
    // set, so unbind must erase it.
    std::map<std::string, std::optional<std::string>> saved;
    // Names given by the include itself, whose values a param default must not replace.
    std::set<std::string> passed;
  };

  // Parses each template once. The returned reference stays good while further templates load,
  // because std::map does not move its elements on insertion; rendering and blocks_ depend on
  // that.
  const Nodes& load(const std::string& name, const Where& from) {
    auto it = templates_.find(name);
    if (it != templates_.end()) return it->second;
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) fail(from, "no template " + (dir_ / name).string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return templates_.emplace(name, Parser(name, std::move(lines)).parse()).first->second;
  }

  const std::string& value(const std::string& name, const Where& w) const {
    const auto it = vars_.find(name);
    // An empty value counts as set; only a name that was not bound stops the run.
    if (it == vars_.end()) fail(w, "'" + name + "' is not set");
    return it->second;
  }

  bool truthy(const std::string& name, const Where& w) const {
    const std::string& v = value(name, w);
    return !v.empty() && v != "0";
  }

  long number(const std::string& operand, const Where& w) const {
    // A leading digit makes the operand a literal, otherwise it names a variable. A negative
    // number can thus come only from a variable's value.
    const std::string& v = std::isdigit(static_cast<unsigned char>(operand[0])) ? operand : value(operand, w);
    size_t used = 0;
    long n = 0;
    try {
      n = std::stol(v, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // The whole text must be consumed: for 12a, stol reads 2 of 3 characters and the run stops.
    // Out-of-range numbers end here as well, through used = 0.
    if (used == 0 || used != v.size()) fail(w, "'" + operand + "' is not a whole number: " + v);
    return n;
  }

  // ${name}, ${name:N} (blank-filled to N characters), ${name?text} (the
  // text when name is neither empty nor 0) and ${a + b}, ${a - b}, ${a * b}
  // on whole numbers.
  std::string expand(const std::string& s, const Where& w) const {
    std::string out;
    size_t i = 0;
    // Scanning goes on after the closing brace, so a ${ inside an inserted value is written as it
    // is and not expanded again.
    for (size_t open; (open = s.find("${", i)) != std::string::npos;) {
      out += s.substr(i, open - i);
      const size_t close = closing_brace(s, open + 1, w);
      const std::string inner = s.substr(open + 2, close - open - 2);
      // Tried first, since the text after ? may hold anything, including further ${…}.
      static const std::regex when(R"(^([A-Za-z_][A-Za-z0-9_.]*)\?([\s\S]*)$)");
      static const std::regex name(R"(^\s*([A-Za-z_][A-Za-z0-9_.]*)\s*$)");
      static const std::regex padded(R"(^\s*([A-Za-z_][A-Za-z0-9_.]*):([0-9]+)\s*$)");
      // Takes one operator only. Names cannot contain -, so a-b without blanks is a subtraction.
      static const std::regex sum(R"(^\s*([A-Za-z0-9_.]+)\s*([-+*])\s*([A-Za-z0-9_.]+)\s*$)");
      std::smatch m;
      if (std::regex_match(inner, m, when)) {
        // The text is expanded only when chosen, so names inside a dropped text may be unset.
        if (truthy(m[1], w)) out += expand(m[2], w);
      } else if (std::regex_match(inner, m, name)) {
        out += value(m[1], w);
      } else if (std::regex_match(inner, m, padded)) {
        std::string v = value(m[1], w);
        // The max keeps a longer value whole: with N = 5, "ab" gains three blanks and "abcdefg"
        // stays as it is. The width counts bytes.
        v.resize(std::max(v.size(), static_cast<size_t>(std::stoul(m[2]))), ' ');
        out += v;
      } else if (std::regex_match(inner, m, sum)) {
        const long a = number(m[1], w), b = number(m[3], w);
        const char op = m[2].str()[0];
        out += std::to_string(op == '+' ? a + b : op == '-' ? a - b : a * b);
      } else {
        fail(w, "cannot read ${" + inner + "}");
      }
      i = close + 1;
    }
    return out + s.substr(i);
  }

  // name, not name, name == word, name != word, name in words…; joined by `and`.
  bool holds(const std::string& condition, const Where& w) const {
    // The first word of a test is a variable's name, while the words it is compared with are
    // literals; ${…} is not expanded here.
    const auto t = words(condition);
    std::vector<std::vector<std::string>> parts(1);
    for (const auto& word : t) {
      if (word == "and") parts.emplace_back();
      else parts.back().push_back(word);
    }
    for (const auto& p : parts) {
      bool ok;
      if (p.size() == 1) ok = truthy(p[0], w);
      else if (p.size() == 2 && p[0] == "not") ok = !truthy(p[1], w);
      else if (p.size() == 3 && (p[1] == "==" || p[1] == "!=")) ok = (value(p[0], w) == p[2]) == (p[1] == "==");
      else if (p.size() >= 3 && p[1] == "in") ok = std::find(p.begin() + 2, p.end(), value(p[0], w)) != p.end();
      else fail(w, "cannot read the condition '" + condition + "'");
      // Stops at the first false part, so in "a and b" the name b need not be set when a is false.
      if (!ok) return false;
    }
    return true;
  }

  void bind(Frame& frame, const std::string& name, const std::string& v) {
    // Only the first binding saves the old value. A for binds its name once per item, and without
    // this check the previous item would be restored instead of the value from before the loop.
    if (!frame.saved.count(name)) {
      const auto it = vars_.find(name);
      frame.saved[name] = it == vars_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    vars_[name] = v;
  }

  // Also undoes a set made inside the body on a bound name, since the saved value overwrites
  // whatever is there.
  void unbind(const Frame& frame) {
    for (const auto& [name, old] : frame.saved) {
      if (old) vars_[name] = *old;
      else vars_.erase(name);
    }
  }

  // The name=value arguments of an include or a file, read in the caller's values.
  std::vector<std::pair<std::string, std::string>> arguments(const Node& n) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& a : n.args) {
      // Splits at the first =, so the value may contain more of them.
      const auto eq = a.find('=');
      if (eq == std::string::npos || eq == 0) fail(n.where, "an argument needs name=value: " + a);
      std::string v = a.substr(eq + 1);
      // Quotes go before expansion, so quotes that come from a variable's value are kept.
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      out.emplace_back(a.substr(0, eq), expand(v, n.where));
    }
    return out;
  }

  void render(const Nodes& nodes, std::string* out) {
    for (const Node& n : nodes) render(n, out);
  }

  void render(const Node& n, std::string* out) {
    switch (n.kind) {
      case Node::text: {
        if (!out) {
          if (trim(n.a).empty()) return;
          fail(n.where, "text outside a file");
        }
        *out += expand(n.a, n.where) + "\n";
        return;
      }
      case Node::set:
        // Expanded at once: later changes to the names used do not alter the stored value.
        vars_[n.a] = expand(n.b, n.where);
        return;
      case Node::param:
        if (frames_.empty()) fail(n.where, "param outside an included template");
        // Without a passed argument the default wins even over a value the caller has set under
        // that name, and the frame brings the caller's value back afterwards.
        if (!frames_.back().passed.count(n.a)) bind(frames_.back(), n.a, expand(n.b, n.where));
        return;
      case Node::if_:
        for (const auto& [condition, body] : n.branches) {
          if (condition.empty() || holds(condition, n.where)) return render(body, out);
        }
        return;
      case Node::for_: {
        // The list is fixed before the first round, so changes made by the body do not affect it.
        // A leading "reverse" is a keyword, not an item: "reverse 1 2 3" runs 3, 2, 1.
        auto list = words(expand(n.b, n.where));
        if (!list.empty() && list[0] == "reverse") {
          list.erase(list.begin());
          std::reverse(list.begin(), list.end());
        }
        // Kept out of frames_, so a param in the loop body still belongs to the enclosing include.
        Frame frame;
        for (const auto& item : list) {
          bind(frame, n.a, item);
          render(n.body, out);
        }
        unbind(frame);
        return;
      }
      case Node::define:
        // Takes effect when rendering reaches it; a later define of the same name replaces it. The
        // pointer leads into a tree owned by templates_.
        blocks_[n.a] = &n.body;
        return;
      case Node::include: {
        // Ends a template that includes itself without a stopping condition, before the call stack
        // runs out.
        if (frames_.size() > 64) fail(n.where, "includes nested too deep");
        const std::string name = expand(n.a, n.where);
        const auto block = blocks_.find(name);
        // A defined block hides a template file of the same name.
        const Nodes& body = block != blocks_.end() ? *block->second : load(name, n.where);
        // Read before anything is bound, so n=${n + 1} uses the caller's n, and arguments do not
        // see one another.
        const auto args = arguments(n);
        frames_.emplace_back();
        for (const auto& [k, v] : args) {
          // Goes through frames_.back() each time, as a nested include may grow the vector and
          // move the frames, which would leave a held reference dangling.
          bind(frames_.back(), k, v);
          frames_.back().passed.insert(k);
        }
        render(body, out);
        unbind(frames_.back());
        frames_.pop_back();
        return;
      }
      case Node::file: {
        if (out) fail(n.where, "a file inside a file");
        const std::string path = expand(n.a, n.where);
        if (files_.count(path)) fail(n.where, path + " is made twice");
        const auto args = arguments(n);
        // Copies taken so that nothing a file's template sets or defines leaks into the next file.
        const auto vars = vars_;
        const auto blocks = blocks_;
        for (const auto& [k, v] : args) vars_[k] = v;
        std::string text;
        // The template name is expanded after the arguments are set and may use them; the path was
        // expanded before and cannot.
        render(load(expand(n.b, n.where), n.where), &text);
        vars_ = vars;
        blocks_ = blocks;
        files_[path] = text;
        return;
      }
      case Node::error:
        fail(n.where, expand(n.a, n.where));
    }
  }

  fs::path dir_;
  // Owns all nodes. Entries are not removed during a run, because blocks_ points into them.
  std::map<std::string, Nodes> templates_;
  std::map<std::string, std::string> vars_;
  std::map<std::string, const Nodes*> blocks_;
  std::vector<Frame> frames_;
  std::map<std::string, std::string> files_;
};

// Gives nullopt when the file cannot be opened, which main reports as missing under --check.
std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Exit codes: 0 for success, 1 for differences found by --check, 2 for wrong usage, a template
// error or a failed write.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf(
        "usage: tarvo_report_templates [--check] <templates folder> <reports folder>\n"
        "Writes the report templates the generator makes into the reports folder; with --check writes\n"
        "nothing and names each file that differs or is missing (exit 1).\n");
    return 0;
  }
  const bool check = !args.empty() && args[0] == "--check";
  if (check) args.erase(args.begin());
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: tarvo_report_templates [--check] <templates folder> <reports folder>\n");
    return 2;
  }
  const fs::path reports = args[1];
  std::map<std::string, std::string> files;
  try {
    // All files are made in memory first, so a template error leaves the reports folder untouched.
    files = Generator(args[0]).run();
  } catch (const Fault& f) {
    std::fprintf(stderr, "%s\n", f.what());
    return 2;
  }

  std::string faults;
  int written = 0;
  for (const auto& [path, text] : files) {
    const auto old = read_file(reports / path);
    // An absent file compares unequal to any text. Files already right are not rewritten and keep
    // their modification time.
    if (old == text) continue;
    if (check) {
      faults += "  " + path + (old ? ": differs from what the generator makes\n" : ": missing\n");
      continue;
    }
    // The stream does not create folders; the one the path lies in must exist, or the check after
    // the flush fails.
    std::ofstream out(reports / path, std::ios::binary | std::ios::trunc);
    out << text;
    // The flush brings out write errors still hidden by buffering; a failed open is caught here
    // too.
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s\n", (reports / path).c_str());
      return 2;
    }
    ++written;
  }
  // Filled only under --check, so a writing run passes on to the summary.
  if (!faults.empty()) {
    std::fprintf(stderr,
                 "The generated report templates are not what tools/report_templates makes:\n%s"
                 "Run: ninja -C build report_templates (see docs/reports.md)\n",
                 faults.c_str());
    return 1;
  }
  std::printf("%zu templates %s, %d written\n", files.size(), check ? "checked" : "made", written);
  return 0;
}
