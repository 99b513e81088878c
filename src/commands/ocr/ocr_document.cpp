#include "commands/ocr/ocr_document.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "commands/ocr/ocr_plan.hpp"
#include "commands/sidecar/job_dirs.hpp"
#include "commands/sidecar/tool_runner.hpp"
#include "platform/page_services.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first error of any thread of the run; it also tells the others to stop.
class ErrorSlot {
 public:
  void record(std::string text) {
    std::lock_guard lock(mutex_);
    if (!error_) error_ = std::move(text);
  }
  bool recorded() const {
    std::lock_guard lock(mutex_);
    return error_.has_value();
  }
  std::optional<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::move(error_);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> error_;
};

struct OcrPageJob {
  fs::path png;
  std::uint32_t page;
  std::uint32_t dpi;
};

// Rendered pages waiting for a worker. Rendering runs ahead of recognition by at most the capacity.
class PageQueue {
 public:
  explicit PageQueue(std::size_t capacity) : capacity_(capacity) {}

  // Waits for room, looking at `stop` every 50 ms; false when told to stop.
  template <class Stop>
  bool push(OcrPageJob job, Stop stop) {
    std::unique_lock lock(mutex_);
    while (jobs_.size() >= capacity_) {
      if (stop()) return false;
      room_.wait_for(lock, 50ms);
    }
    jobs_.push_back(std::move(job));
    ready_.notify_one();
    return true;
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }
  // The next page, or none once the queue is closed and empty.
  std::optional<OcrPageJob> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !jobs_.empty() || closed_; });
    if (jobs_.empty()) return std::nullopt;
    OcrPageJob job = std::move(jobs_.front());
    jobs_.pop_front();
    room_.notify_one();
    return job;
  }

 private:
  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<OcrPageJob> jobs_;
  bool closed_ = false;
};

struct OcrRun {
  const RegisteredJob& job;
  std::string input;
  fs::path folder;
  fs::path tesseract;
  fs::path tessdata;
  std::vector<PageSize> pages;
  std::uint32_t total;
  ErrorSlot errors;
  PageQueue queue;
  std::atomic<std::uint32_t> done{0};
  std::atomic<std::uint32_t> next_page{1};
  std::atomic<std::uint32_t> renderers_left{0};

  bool should_stop() const { return job.cancelled() || errors.recorded(); }
};

// Each rendering thread opens the input once and takes the next page not yet taken; the last one to end closes
// the queue.
void render_pages(OcrRun& run) {
  auto document = PdfPages::open(run.input);
  if (!document) run.errors.record(document.error());
  while (document && !run.should_stop()) {
    const std::uint32_t page = run.next_page.fetch_add(1);
    if (page > run.total) break;
    const std::uint32_t dpi = ocr_dpi(run.pages[page - 1]);
    const fs::path png = page_file(run.folder, page, ".png");
    // Markups and form fields stay out of the image: they are kept as they are in the output.
    auto rendered = document->render_to_png(page, dpi, png.string(), PageLayers::content_only);
    if (!rendered) {
      run.errors.record(rendered.error());
      break;
    }
    if (!run.queue.push({png, page, rendered->dpi}, [&] { return run.should_stop(); })) break;
  }
  if (run.renderers_left.fetch_sub(1) == 1) run.queue.close();
}

void recognise_pages(OcrRun& run) {
  while (!run.should_stop()) {
    auto next = run.queue.pop();
    if (!next) return;
    const fs::path base = page_file(run.folder, next->page, "");
    auto recognised = run_tool(run.job, ToolRun{run.tesseract,
                                                {next->png.string(), base.string(), "-l", "eng", "--dpi",
                                                 std::to_string(next->dpi), "-c", "textonly_pdf=1", "pdf"},
                                                {{"TESSDATA_PREFIX", run.tessdata.string()}, {"OMP_THREAD_LIMIT", "1"}},
                                                {}});
    if (!recognised) {
      if (recognised.error() != "cancelled") run.errors.record(recognised.error());
      return;
    }
    std::error_code ec;
    if (!fs::exists(page_file(run.folder, next->page, ".pdf"), ec)) {
      run.errors.record("tesseract produced no output for page " + std::to_string(next->page));
      return;
    }
    fs::remove(next->png, ec);
    const std::uint32_t done = run.done.fetch_add(1) + 1;
    emit_job_progress(run.job.app(), run.job.id(), "ocr", done, run.total);
  }
}

// The rendering threads and the workers; returns when every one of them has ended.
void run_ocr_threads(OcrRun& run, std::uint32_t renderers, std::uint32_t workers) {
  std::vector<std::thread> threads;
  const auto start = [&](auto body) {
    try {
      threads.emplace_back(body, std::ref(run));
      return true;
    } catch (const std::system_error& e) {
      run.errors.record(std::string("cannot start an OCR thread: ") + e.what());
      return false;
    }
  };
  run.renderers_left = renderers;
  for (std::uint32_t i = 0; i < renderers; ++i) {
    // A renderer that never started still counts itself out, so the queue closes.
    if (!start(render_pages) && run.renderers_left.fetch_sub(1) == 1) run.queue.close();
  }
  for (std::uint32_t i = 0; i < workers; ++i) start(recognise_pages);
  for (auto& thread : threads) thread.join();
}

Result<std::string> recognise_document(const RegisteredJob& job, const std::string& input_path) {
  App& app = job.app();
  auto folder = ensure_job_dir(job.id());
  if (!folder) return std::move(folder).take_error();
  auto tesseract = resolve_tool(app, "tesseract");
  if (!tesseract) return std::move(tesseract).take_error();
  // Laying the text over the original pages needs qpdf whatever the page count: find it before the long part.
  auto qpdf = resolve_tool(app, "qpdf");
  if (!qpdf) return std::move(qpdf).take_error();
  const std::string input = path_argument(input_path);
  auto pages = pdf_page_sizes(input);
  if (!pages) return std::move(pages).take_error();
  if (pages->empty()) return fail("document has no pages");

  const auto total = static_cast<std::uint32_t>(pages->size());
  // The page count is known long before the first page is recognised: say so at once.
  emit_job_progress(app, job.id(), "prepare", 0, total);
  const auto processors = available_processors();
  const std::uint32_t workers = ocr_worker_count(processors, total);
  OcrRun run{job,   input, *folder,           *tesseract, tesseract->parent_path() / "tessdata", std::move(*pages),
             total, {},    PageQueue(workers)};
  run_ocr_threads(run, ocr_render_thread_count(processors, total), workers);
  if (job.cancelled()) return fail("cancelled");
  if (auto error = run.errors.take()) return fail(std::move(*error));

  std::vector<std::string> layers;
  for (std::uint32_t page = 1; page <= total; ++page) {
    const fs::path layer = page_file(*folder, page, ".pdf");
    std::error_code ec;
    if (!fs::exists(layer, ec)) return fail("OCR produced no output for page " + std::to_string(page));
    layers.push_back(layer.string());
  }
  emit_job_progress(app, job.id(), "merge", total, total);

  std::string text_layer = layers.front();
  if (total > 1) {
    text_layer = (*folder / "ocr-text.pdf").string();
    std::vector<std::string> args{"--empty", "--pages"};
    args.insert(args.end(), layers.begin(), layers.end());
    args.insert(args.end(), {"--", text_layer});
    if (auto joined = run_tool(job, ToolRun{*qpdf, std::move(args), {}, {}}); !joined) {
      return std::move(joined).take_error();
    }
  }
  // A scanner's file that qpdf repairs on the way draws warnings; the page count check below still stands.
  const fs::path output = *folder / "ocr-output.pdf";
  if (auto overlaid = run_tool(
          job, ToolRun{*qpdf, {"--warning-exit-0", input, "--overlay", text_layer, "--", output.string()}, {}, {}});
      !overlaid) {
    return std::move(overlaid).take_error();
  }
  auto count = pdf_page_count(output.string());
  if (!count) return std::move(count).take_error();
  if (*count != total) {
    return fail("OCR output has " + std::to_string(*count) + " pages, expected " + std::to_string(total) +
                " — keeping the original");
  }
  return output.string();
}

}  // namespace

Result<std::string> ocr_document(App& app, const std::string& job_id, const std::string& input_path) {
  auto job = RegisteredJob::start(app, job_id);
  if (!job) return std::move(job).take_error();
  auto result = recognise_document(*job, input_path);
  if (!result) (void)job_cleanup(job_id);
  return result;
}

void register_ocr_commands(CommandTable& table) {
  table.job("ocr_document", [](const CommandCall& call) -> JobWork {
    auto job_id = call.arg<std::string>("jobId");
    auto input_path = call.input_path("inputPath");
    return [&app = call.app(), job_id, input_path] { return to_reply(ocr_document(app, job_id, input_path)); };
  });
}

}  // namespace korvenast
