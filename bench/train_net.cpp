// Trainer of the evaluation network: fits the floating-point network of
// net_train.h to the positions of datagen, with Adam, on every core, and
// writes the engine's quantised network file.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "eval/net_record.h"
#include "net_train.h"

using namespace nettrain;

namespace {

// Printed on standard output for --help and on standard error after a bad argument. The defaults
// named here are repeated by hand from Arguments, so a change to one needs the same change in the
// other.
const char* const USAGE = R"(Usage: train_net --out NET [options] DATA...

Fits the evaluation network to the positions in the DATA files (datagen's
records) and writes the network file NET, its floating-point checkpoint
NET.ckpt after every epoch (each written whole under a temporary name first),
and a line a epoch on standard error: the training and held-out losses.

  --out NET         the network file to write (required)
  --epochs N        passes over the data (default 30)
  --batch N         positions a step (default 16384)
  --lr X            first learning rate (default 0.001)
  --drop-every N    the learning rate is multiplied by --drop every N epochs
                    (default 10)
  --drop X          (default 0.3)
  --lambda X        share of the target taken from the search's score, the
                    rest from the game's result (default 0.75)
  --scale K         the sigmoid's scale in thousandths of a pawn; 0 fits it
                    to the results (default 0)
  --hold-out X      share of the positions held out (default 0.01)
  --threads N       (default: every core)
  --resume CKPT     start from a checkpoint
  --series N        random series of the shuffles and the first weights (default 1)
)";

// Two zeros stand for a choice made later in main: threads 0 becomes the number of cores, and
// scale 0 becomes the checkpoint's scale or a fitted one.
struct Arguments {
  std::string out, resume;
  std::vector<std::string> data;
  int epochs = 30, batch = 16384, drop_every = 10, threads = 0;
  double lr = 0.001, drop = 0.3, lambda = 0.75, hold_out = 0.01;
  int scale = 0;
  unsigned series = 1;
};

// Every option takes a value, so the loop reads words in pairs; a word that does not begin with
// "--" is a data file, and options and files may be mixed in any order. On false, *why holds the
// message that main prints.
bool ParseArguments(int argc, char** argv, Arguments* a, std::string* why) {
  for (int i = 1; i < argc; i++) {
    std::string name = argv[i];
    if (name.rfind("--", 0) != 0) {
      a->data.push_back(name);
      continue;
    }
    // Tested before the name is looked at, so an unknown option in last place is also reported as
    // lacking a value.
    if (i + 1 >= argc) {
      *why = name + " needs a value";
      return false;
    }
    std::string value = argv[++i];
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(value.c_str(), &end);
    // True when strtod used up the whole text and gave a finite value in range: "12x" stops at the
    // x and "nan" is not finite, so both fail. It is worked out for file names too, but matters
    // only to options that call need().
    bool number = !errno && end != value.c_str() && !*end && std::isfinite(v);
    auto need = [&](double lo, double hi) {
      if (number && v >= lo && v <= hi) return true;
      *why = name + " needs a number from " + std::to_string(lo) + " to " + std::to_string(hi);
      return false;
    };
    // The whole-number options are range-checked as doubles and then cut by the cast, so --epochs
    // 2.9 runs 2 epochs.
    if (name == "--out") a->out = value;
    else if (name == "--resume") a->resume = value;
    else if (name == "--epochs") { if (!need(1, 10000)) return false; a->epochs = (int)v; }
    else if (name == "--batch") { if (!need(1, 1 << 22)) return false; a->batch = (int)v; }
    else if (name == "--lr") { if (!need(1e-7, 1)) return false; a->lr = v; }
    else if (name == "--drop-every") { if (!need(1, 10000)) return false; a->drop_every = (int)v; }
    else if (name == "--drop") { if (!need(0.001, 1)) return false; a->drop = v; }
    else if (name == "--lambda") { if (!need(0, 1)) return false; a->lambda = v; }
    else if (name == "--scale") { if (!need(0, 100000)) return false; a->scale = (int)v; }
    else if (name == "--hold-out") { if (!need(0, 0.5)) return false; a->hold_out = v; }
    else if (name == "--threads") { if (!need(1, 256)) return false; a->threads = (int)v; }
    else if (name == "--series") { if (!need(0, 4e9)) return false; a->series = (unsigned)v; }
    else {
      *why = "unknown option " + name;
      return false;
    }
  }
  if (a->out.empty()) *why = "--out is required";
  else if (a->data.empty()) *why = "no data files";
  return !a->out.empty() && !a->data.empty();
}

// Whole files of records; a file whose size is not a whole number of records
// is refused rather than half read.
bool ReadData(const std::vector<std::string>& files, std::vector<uint8_t>* records, std::string* why) {
  for (const std::string& name : files) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    struct stat st;
    // The size from fstat decides how much is allocated and read, so only regular files are
    // accepted; a pipe or directory has no size that would serve. Asking the open handle ties the
    // size to the file that is read.
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
      if (f) std::fclose(f);
      *why = "cannot read " + name;
      return false;
    }
    if (st.st_size % netdata::RECORD_BYTES) {
      std::fclose(f);
      *why = name + ": " + std::to_string((long long)st.st_size) + " bytes is not a whole number of records";
      return false;
    }
    // Each file is appended behind the earlier ones. As each holds whole records, record i of the
    // joined buffer starts at i * RECORD_BYTES whichever file it came from.
    size_t at = records->size();
    records->resize(at + (size_t)st.st_size);
    size_t got = std::fread(records->data() + at, 1, (size_t)st.st_size, f);
    std::fclose(f);
    if (got != (size_t)st.st_size) {
      *why = "cannot read " + name + " to its end";
      return false;
    }
  }
  return true;
}

struct Target {
  float score;   // search score, side to move's view, thousandths of a pawn
  float result;  // side to move's: 0, 0.5, 1
};

// The scale K of sigmoid(score / K) that best matches the results.
int FitScale(const std::vector<netdata::Sample>& some) {
  // Tries about 190 values from 200 up, each 2% above the last, so the answer is within a grid
  // step of the best in that range. On a tie the smaller scale stays, because only a strictly
  // lower error replaces it.
  double best_k = 1000, best = 1e300;
  for (double k = 200; k <= 8000; k *= 1.02) {
    double e = 0;
    for (const netdata::Sample& s : some) {
      // The result counts White's half points and is turned to the mover's side, while the score
      // is used as it stands: a White win (2) with Black to move gives 1, then 0.
      double r = s.result / 2.0;
      if (!s.wtm) r = 1 - r;
      double d = 1 / (1 + std::exp(-s.score / k)) - r;
      e += d * d;
    }
    if (e < best) best = e, best_k = k;
  }
  return (int)std::lround(best_k);
}

// Sums over a batch, not means; main divides by the batch size. Each thread owns one, so adding
// needs no lock. Reset keeps the vectors' sizes, which main must have set beforehand.
struct Gradients {
  std::vector<float> w1, b1, w2;
  std::vector<double> b2;
  double loss = 0;
  void Reset() {
    std::fill(w1.begin(), w1.end(), 0.0f);
    std::fill(b1.begin(), b1.end(), 0.0f);
    std::fill(w2.begin(), w2.end(), 0.0f);
    std::fill(b2.begin(), b2.end(), 0.0);
    loss = 0;
  }
};

// The label, from 0 to 1 for the side to move. With lambda 0.75, a level score in a game the mover
// won gives 0.75 * 0.5 + 0.25 * 1 = 0.625. The scale must not be zero here.
float TargetOf(const netdata::Sample& s, int scale, double lambda) {
  float r = s.result * 0.5f;
  if (!s.wtm) r = 1 - r;
  return (float)(lambda * Sigmoid(s.score / (float)scale) + (1 - lambda) * r);
}

// Adds one position's loss and gradients.
void Accumulate(const Model& m, const netdata::Sample& s, int scale, double lambda, Gradients& g) {
  Inputs in = InputsOf(s);
  Hidden h;
  float out = Forward(m, in, &h);
  float p = Sigmoid(out), t = TargetOf(s, scale, lambda);
  g.loss += (double)(p - t) * (p - t);
  // Slope of the squared error with respect to the network's raw output, through the sigmoid: p =
  // 0.6 and t = 0.5 give 2 * 0.1 * 0.6 * 0.4 = 0.048. Everything below multiplies this by a local
  // slope.
  float d = 2 * (p - t) * p * (1 - p);
  g.b2[in.bucket] += d;
  for (int side = 0; side < 2; side++) {
    // Side 0 is the mover's half of the hidden layer: it takes index[0] when White is to move and
    // index[1] otherwise, and side 1 takes the other. This has to agree with the order in which
    // Forward fills h.sum.
    const int view = (side == 0) == (in.wtm == 1) ? 0 : 1;
    const float* w = m.w2.data() + (size_t)in.bucket * 2 * H + side * H;
    float* gw2 = g.w2.data() + (size_t)in.bucket * 2 * H + side * H;
    float dsum[H];
    for (int j = 0; j < H; j++) {
      float x = h.sum[side][j];
      // The hidden activation is the sum clipped to 0..1 and squared, with slope 2x inside the
      // range and none outside. At x = 0.5 the output weight sees 0.25 and the slope is 1; at x =
      // 1.5 the output weight still learns, but nothing flows back to the first layer.
      float c = std::min(std::max(x, 0.0f), 1.0f);
      gw2[j] += d * c * c;
      dsum[j] = x > 0 && x < 1 ? d * w[j] * 2 * x : 0.0f;
      g.b1[j] += dsum[j];
    }
    // An active input counts as 1, so its row receives dsum unchanged, and rows of inactive inputs
    // are not touched. Both sides add into the same w1 and b1, since the two views share the first
    // layer.
    for (int i = 0; i < in.n; i++) {
      float* row = g.w1.data() + (size_t)in.index[view][i] * H;
      for (int j = 0; j < H; j++) row[j] += dsum[j];
    }
  }
}

// Mean squared error without gradients. Each thread adds into its own slot of part, and the slots
// are summed only after the joins; an empty set gives 0.
double Loss(const Model& m, const std::vector<netdata::Sample>& set, int scale, double lambda, int threads) {
  std::vector<double> part(threads, 0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++)
    pool.emplace_back([&, t] {
      Hidden h;
      // Threads take positions in turn: with three threads, thread 1 handles 1, 4, 7 and so on.
      for (size_t i = t; i < set.size(); i += threads) {
        float p = Sigmoid(Forward(m, InputsOf(set[i]), &h)), y = TargetOf(set[i], scale, lambda);
        part[t] += (double)(p - y) * (p - y);
      }
    });
  for (auto& th : pool) th.join();
  double sum = 0;
  for (double v : part) sum += v;
  return set.empty() ? 0 : sum / set.size();
}

// Writes beside the target and renames at the end, so a failed write leaves an earlier file of
// that name as it was.
bool WriteWhole(const std::string& name, const void* data, size_t size) {
  std::string temp = name + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f && std::fwrite(data, 1, size, f) == size;
  // fclose comes first in the condition so that the file is closed even after a failed write; its
  // own result counts because buffered bytes may only reach the disk then.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (ok && std::rename(temp.c_str(), name.c_str()) == 0) return true;
  std::remove(temp.c_str());
  return false;
}

// A checkpoint: "QLMC", the scale, then every parameter as float.
bool SaveCheckpoint(const std::string& name, Model& m, int scale) {
  // Parameters are stored in ForEach order, which LoadCheckpoint relies on, and in the machine's
  // own byte order. Adam's moments and the epoch number are not stored, so a resumed run starts
  // both afresh, with the learning rate back at its first value.
  std::vector<float> all;
  all.reserve(m.Size());
  m.ForEach([&](float& v) { all.push_back(v); });
  std::vector<uint8_t> bytes(8 + all.size() * 4);
  std::memcpy(bytes.data(), "QLMC", 4);
  std::memcpy(bytes.data() + 4, &scale, 4);
  std::memcpy(bytes.data() + 8, all.data(), all.size() * 4);
  return WriteWhole(name, bytes.data(), bytes.size());
}

bool LoadCheckpoint(const std::string& name, Model& m, int* scale, std::string* why) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    *why = "cannot read " + name;
    return false;
  }
  size_t want = 8 + m.Size() * 4;
  // Room for one byte more than expected, so that a file that is too long shows up as got == want
  // + 1 instead of passing as a match.
  bytes.resize(want + 1);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (got != want || std::memcmp(bytes.data(), "QLMC", 4) != 0) {
    *why = name + " is not a checkpoint of this network's shape";
    return false;
  }
  // The model and the scale are only written once size and mark have been checked, so a refused
  // file changes neither.
  std::memcpy(scale, bytes.data() + 4, 4);
  size_t i = 0;
  const float* p = (const float*)(bytes.data() + 8);
  m.ForEach([&](float& v) { v = p[i++]; });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::string why;
  // Handled before the parser, which would report --help as lacking a value and take -h for a data
  // file.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (!ParseArguments(argc, argv, &args, &why)) {
    std::fprintf(stderr, "train_net: %s\n%s", why.c_str(), USAGE);
    return 1;
  }
  // hardware_concurrency may return 0 when the count is unknown; the maximum keeps at least one
  // thread.
  int threads = args.threads ? args.threads : (int)std::max(1u, std::thread::hardware_concurrency());
  std::vector<uint8_t> raw;
  if (!ReadData(args.data, &raw, &why)) {
    std::fprintf(stderr, "train_net: %s\n", why.c_str());
    return 1;
  }
  size_t n = raw.size() / netdata::RECORD_BYTES;
  std::vector<netdata::Sample> all;
  all.reserve(n);
  size_t bad = 0;
  for (size_t i = 0; i < n; i++) {
    netdata::Sample s;
    if (netdata::Unpack(raw.data() + i * netdata::RECORD_BYTES, &s)) all.push_back(s);
    else bad++;
  }
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity through
  // the whole training.
  std::vector<uint8_t>().swap(raw);
  if (bad) std::fprintf(stderr, "train_net: %zu records could not be read and are left out\n", bad);
  if (all.size() < 100) {
    std::fprintf(stderr, "train_net: only %zu positions\n", all.size());
    return 1;
  }
  // One generator serves the split, the first weights and the epoch shuffles, in that order.
  // Because the split is drawn first, a resumed run with the same series, data files in the same
  // order and hold-out share holds out the same positions; another series would mix some of them
  // into training.
  std::mt19937_64 rng(args.series);
  std::shuffle(all.begin(), all.end(), rng);
  // Rounded down: 12345 positions at 0.01 hold out 123. With none held out, the held-out loss is
  // reported as 0.
  size_t held = (size_t)(all.size() * args.hold_out);
  std::vector<netdata::Sample> valid(all.end() - held, all.end());
  all.resize(all.size() - held);

  Model m;
  int scale = args.scale;
  if (!args.resume.empty()) {
    int saved = 0;
    if (!LoadCheckpoint(args.resume, m, &saved, &why)) {
      std::fprintf(stderr, "train_net: %s\n", why.c_str());
      return 1;
    }
    // A scale given on the command line wins over the checkpoint's.
    if (!scale) scale = saved;
  } else {
    // The hidden biases start between 0 and 0.2, which favours sums above zero, where the
    // activation has a slope and can learn.
    std::uniform_real_distribution<float> u1(-0.1f, 0.1f), u2(-0.05f, 0.05f);
    for (float& v : m.w1) v = u1(rng);
    for (float& v : m.b1) v = u1(rng) + 0.1f;
    for (float& v : m.w2) v = u2(rng);
  }
  if (!scale) {
    // The training positions are already shuffled and the held-out ones removed, so the first
    // 200000 are a random sample that leaves the held-out set unseen.
    std::vector<netdata::Sample> some(all.begin(), all.begin() + std::min<size_t>(all.size(), 200000));
    scale = FitScale(some);
  }
  std::fprintf(stderr, "train_net: %zu positions, %zu held out, scale %d, %d threads\n", all.size(), valid.size(),
               scale, threads);

  // Each thread holds a full copy of the gradients, so memory grows with the thread count.
  std::vector<Gradients> grads(threads);
  for (Gradients& g : grads) {
    g.w1.resize(m.w1.size());
    g.b1.resize(H);
    g.w2.resize(m.w2.size());
    g.b2.resize(NET_BUCKETS);
  }
  std::vector<float> adam_m(m.Size(), 0), adam_v(m.Size(), 0);
  const double beta1 = 0.9, beta2 = 0.999, eps = 1e-8;
  // Runs on across epochs, as the moments do; the bias correction below depends on it.
  long long step = 0;
  auto start = std::chrono::steady_clock::now();
  for (int epoch = 1; epoch <= args.epochs; epoch++) {
    // Integer division makes the rate fall in stairs: by default epochs 1 to 10 use 0.001, 11 to
    // 20 use 0.0003 and 21 to 30 use 0.00009.
    double lr = args.lr * std::pow(args.drop, (epoch - 1) / args.drop_every);
    std::shuffle(all.begin(), all.end(), rng);
    double train_loss = 0;
    for (size_t first = 0; first < all.size(); first += args.batch) {
      // The last batch may be shorter: 40000 positions give 16384, 16384 and 7232.
      size_t last = std::min(all.size(), first + (size_t)args.batch);
      std::vector<std::thread> pool;
      for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
          Gradients& g = grads[t];
          g.Reset();
          for (size_t i = first + t; i < last; i += threads) Accumulate(m, all[i], scale, args.lambda, g);
        });
      // All threads must be done before the sums are merged and the weights change, since
      // Accumulate reads the model without a lock.
      for (auto& th : pool) th.join();
      // Sum the threads' gradients into the first's, in parallel over slices.
      pool.clear();
      for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
          // Rounded up so that the slices cover every weight: 10 weights on 4 threads give 3, 3, 3
          // and 1. Slices do not overlap, so the threads can write to grads[0] together; a slice
          // starting past the end is empty.
          size_t per = (m.w1.size() + threads - 1) / threads;
          size_t lo = t * per, hi = std::min(m.w1.size(), lo + per);
          for (int o = 1; o < threads; o++)
            for (size_t i = lo; i < hi; i++) grads[0].w1[i] += grads[o].w1[i];
        });
      for (auto& th : pool) th.join();
      for (int o = 1; o < threads; o++) {
        for (int j = 0; j < H; j++) grads[0].b1[j] += grads[o].b1[j];
        for (size_t j = 0; j < m.w2.size(); j++) grads[0].w2[j] += grads[o].w2[j];
        for (int b = 0; b < NET_BUCKETS; b++) grads[0].b2[b] += grads[o].b2[b];
        grads[0].loss += grads[o].loss;
      }
      // Measured before this batch's step, so the epoch's training loss averages over changing
      // weights, whereas the held-out loss uses the weights at the epoch's end.
      train_loss += grads[0].loss;
      step++;
      const double count = (double)(last - first);
      // Corrects for moments that start at zero. At step 1, c1 is 0.1 and the first moment is 0.1
      // * gr, so the quotient is gr itself.
      const double c1 = 1 - std::pow(beta1, step), c2 = 1 - std::pow(beta2, step);
      size_t k = 0;
      // k walks the moments as one flat list across the four loops below. Their order and lengths
      // must stay the same in every batch, or parameters would pick up each other's moments.
      auto adam = [&](float& w, float grad, float bound) {
        double gr = grad / count;
        adam_m[k] = (float)(beta1 * adam_m[k] + (1 - beta1) * gr);
        adam_v[k] = (float)(beta2 * adam_v[k] + (1 - beta2) * gr * gr);
        w -= (float)(lr * (adam_m[k] / c1) / (std::sqrt(adam_v[k] / c2) + eps));
        // Clamped after every step, so weights never leave the bound between batches; the output
        // biases get a much wider one.
        w = std::min(bound, std::max(-bound, w));
        k++;
      };
      for (size_t i = 0; i < m.w1.size(); i++) adam(m.w1[i], grads[0].w1[i], MAX_WEIGHT);
      for (int j = 0; j < H; j++) adam(m.b1[j], grads[0].b1[j], MAX_WEIGHT);
      for (size_t j = 0; j < m.w2.size(); j++) adam(m.w2[j], grads[0].w2[j], MAX_WEIGHT);
      for (int b = 0; b < NET_BUCKETS; b++) adam(m.b2[b], (float)grads[0].b2[b], 1e6f);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double held_loss = Loss(m, valid, scale, args.lambda, threads);
    std::fprintf(stderr, "epoch %d: lr %.6f, training loss %.6f, held-out loss %.6f, %.0f s\n", epoch, lr,
                 train_loss / all.size(), held_loss, seconds);
    if (!SaveCheckpoint(args.out + ".ckpt", m, scale)) {
      std::fprintf(stderr, "train_net: cannot write %s.ckpt\n", args.out.c_str());
      return 1;
    }
  }
  // The network comes from the weights after the last epoch, whichever epoch had the lowest
  // held-out loss.
  std::vector<uint8_t> file = EncodeNetwork(Quantise(m, scale));
  if (!WriteWhole(args.out, file.data(), file.size())) {
    std::fprintf(stderr, "train_net: cannot write %s\n", args.out.c_str());
    return 1;
  }
  std::fprintf(stderr, "train_net: wrote %s\n", args.out.c_str());
  return 0;
}
