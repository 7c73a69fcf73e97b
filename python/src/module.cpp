// The extension module korvel._korvel: builds the data set (from a CSV file
// or from the columns of a data frame), runs the commands and hands back the
// output document and the saved variables. The pure-Python package around it
// (python/korvel) turns these into frames and result objects.
//
// The module never lets a C++ exception reach the interpreter: a fault of
// the data or of a command is korvel.Error with the procedure's message, a
// lack of memory is MemoryError. While the commands run the interpreter's
// lock is released and the procedure works on a thread of its own; the
// calling thread wakes every 50 ms to let the interpreter handle its
// signals, and a KeyboardInterrupt (Ctrl-C) requests the procedure's stop,
// which it honours at its next poll (between records of a data pass and
// between iterations), then the interrupt is raised.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/math/MCMV.h"
#include "host/math/MCMemoryShortage.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/data/DictionaryFile.h"
#include "host/procedure/data/NumericColumnFormat.h"
#include "host/procedure/data/VexaVarName.h"
#include "python/src/KVLPythonRun.h"

namespace py = pybind11;

namespace {

// korvel.Error: what the procedure or the data refused, with its message.
class KorvelError : public std::exception {
 public:
  explicit KorvelError(std::string message) : fMessage(std::move(message)) {}
  const char* what() const noexcept override { return fMessage.c_str(); }

 private:
  std::string fMessage;
};

std::string MemoryText(const std::bad_alloc& failure) {
  if (const auto* shortage = dynamic_cast<const MCMemoryShortage*>(&failure)) {
    return std::string("Not enough memory for ") + shortage->what() + " (" +
           (shortage->IsAtLeast() ? "at least " : "") + MCMemoryAmountText(shortage->Bytes()) + ").";
  }
  return "Not enough memory to run the commands.";
}

// A numeric column as doubles: integers and booleans converted, NaN (and
// the infinities, which no data file holds) made the system-missing value.
template <typename T>
std::vector<double> ToDoubles(const py::array& array) {
  const auto view = array.unchecked<T, 1>();
  std::vector<double> values(static_cast<std::size_t>(view.shape(0)));
  for (py::ssize_t i = 0; i < view.shape(0); ++i) {
    const double v = static_cast<double>(view(i));
    values[static_cast<std::size_t>(i)] = std::isfinite(v) ? v : MCMV::gMissingValue;
  }
  return values;
}

std::vector<double> NumericValues(const std::string& name, const py::array& array) {
  if (array.ndim() != 1) throw KorvelError("The column '" + name + "' is not one-dimensional.");
  const py::dtype type = array.dtype();
  const char kind = type.kind();
  const auto size = type.itemsize();
  if (kind == 'f' && size == 8) return ToDoubles<double>(array);
  if (kind == 'f' && size == 4) return ToDoubles<float>(array);
  if (kind == 'i' && size == 8) return ToDoubles<std::int64_t>(array);
  if (kind == 'i' && size == 4) return ToDoubles<std::int32_t>(array);
  if (kind == 'i' && size == 2) return ToDoubles<std::int16_t>(array);
  if (kind == 'i' && size == 1) return ToDoubles<std::int8_t>(array);
  if (kind == 'u' && size == 8) return ToDoubles<std::uint64_t>(array);
  if (kind == 'u' && size == 4) return ToDoubles<std::uint32_t>(array);
  if (kind == 'u' && size == 2) return ToDoubles<std::uint16_t>(array);
  if (kind == 'u' && size == 1) return ToDoubles<std::uint8_t>(array);
  if (kind == 'b') return ToDoubles<bool>(array);
  throw KorvelError("The column '" + name + "' has the type " + type.attr("name").cast<std::string>() +
                    ", which korvel cannot read as numbers.");
}

// A float64 column in one contiguous block without NaN or infinities is
// read where it lies: the data set then holds no copy of it.
std::optional<std::span<const double>> ReadableInPlace(const py::array& array) {
  if (array.ndim() != 1 || array.dtype().kind() != 'f' || array.itemsize() != 8) return std::nullopt;
  if (array.shape(0) > 1 && array.strides(0) != static_cast<py::ssize_t>(sizeof(double))) return std::nullopt;
  const std::span<const double> values(static_cast<const double*>(array.data()),
                                       static_cast<std::size_t>(array.shape(0)));
  for (const double v : values) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return values;
}

// Keeps a column's array alive for as long as the data set reads it; the
// reference is given back under the interpreter's lock.
std::shared_ptr<const void> HoldArray(const py::array& array) {
  auto* held = new py::object(array);
  return std::shared_ptr<const void>(held, [](const void* object) {
    py::gil_scoped_acquire locked;
    delete static_cast<const py::object*>(object);
  });
}

void CheckName(const std::string& name, const IndependentDataStore& data) {
  if (!VexaVarName::IsValidName(name)) {
    throw KorvelError("The column '" + name +
                      "' cannot be a variable: a name starts with a letter, goes on with letters, digits, "
                      "'_', '.', '@', '#' or '$', does not end with '.', has at most 64 bytes and is no "
                      "reserved word (ALL AND BY EQ GE GT LE LT NE NOT OR TO WITH).");
  }
  if (data.FindVarIndex(name) >= 0) {
    throw KorvelError("The column '" + name + "' is there twice (names compare without regard to letter case).");
  }
}

// The data set from a data frame's columns: (name, "numeric", 1-D array) or
// (name, "string", list of str). The dictionary (JSON text, may be empty)
// then gives labels, value labels, missing values and levels.
std::unique_ptr<IndependentDataStore> DataFromColumns(const py::list& columns, const std::string& dictionaryJson) {
  auto data = std::make_unique<IndependentDataStore>();
  for (const py::handle item : columns) {
    const auto column = item.cast<py::tuple>();
    const auto name = column[0].cast<std::string>();
    const auto kind = column[1].cast<std::string>();
    CheckName(name, *data);
    int index = -1;
    if (kind == "numeric") {
      const auto array = column[2].cast<py::array>();
      const std::optional<std::span<const double>> inPlace = ReadableInPlace(array);
      VEXA_Format format;
      if (inPlace) {
        format = NumericColumnFormat(*inPlace);
        index = data->AddBorrowedNumericColumn(name, *inPlace, HoldArray(array));
      } else {
        std::vector<double> values = NumericValues(name, array);
        format = NumericColumnFormat(values);
        index = data->AddNumericColumn(name, std::move(values));
      }
      if (index >= 0) {
        data->GetVariable(index)->SetFormat(format);
        data->GetVariable(index)->SetWriteFormat(format);
      }
    } else {
      auto values = column[2].cast<std::vector<std::string>>();
      std::size_t width = 1;
      for (const std::string& v : values) width = std::max(width, v.size());
      if (width > 32767) throw KorvelError("The column '" + name + "' holds a string longer than 32767 bytes.");
      index = data->AddStringColumn(name, static_cast<int>(width), std::move(values));
    }
    if (index < 0) {
      throw KorvelError("The column '" + name + "' cannot be a variable: it has " +
                        std::to_string(py::len(column[2])) + " values where the others have " +
                        std::to_string(data->CaseCount()) + ".");
    }
  }
  if (data->ColumnCount() == 0) throw KorvelError("The data frame has no columns.");
  if (!dictionaryJson.empty()) {
    const auto dictionary = ParseDictionaryText(dictionaryJson, "the dictionary");
    if (!dictionary.Ok()) throw KorvelError(dictionary.Error());
    if (const FileStatus applied = ApplyDictionary(dictionary.Value(), *data); !applied.Ok())
      throw KorvelError(applied.Error());
  }
  return data;
}

std::unique_ptr<IndependentDataStore> DataFromFile(const std::string& path, const std::string& dictionaryPath) {
  auto data = ReadDataSetFile(path, dictionaryPath);
  if (!data.Ok()) throw KorvelError(data.Error());
  return std::move(data.Value());
}

std::string TempDir() {
  const char* env = std::getenv("TMPDIR");
  return (env != nullptr && *env != '\0') ? env : "/tmp";
}

// Runs the commands on a worker thread while this one, without the
// interpreter's lock, wakes to hand the interpreter its signals. Returns
// false when a Python exception (KeyboardInterrupt) is pending.
bool RunWatched(KVLPythonRun& run, const std::string& syntax, const KVLPythonRunSettings& settings) {
  KVLDriverCancellation cancellation;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr failure;
  bool interrupted = false;
  {
    py::gil_scoped_release unlocked;
    std::thread worker([&] {
      try {
        run.Run(syntax, settings, cancellation);
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(mutex);
      done = true;
      finished.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
      if (interrupted) continue;
      lock.unlock();
      {
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) interrupted = true;
      }
      if (interrupted) cancellation.RequestStop();
      lock.lock();
    }
    lock.unlock();
    worker.join();
  }
  if (failure) std::rethrow_exception(failure);
  return !interrupted;
}

py::object SavedColumns(const KVLPythonRun& run) {
  const IndependentDataStore& data = run.Data();
  py::list saved;
  for (int c = run.FirstNewColumn(); c < data.ColumnCount(); ++c) {
    const VEXA_Variable& variable = *data.GetVariable(c);
    if (variable.IsNumeric()) {
      const auto values = data.NumericColumn(c);
      py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
      auto out = array.mutable_unchecked<1>();
      for (std::size_t i = 0; i < values.size(); ++i) {
        out(static_cast<py::ssize_t>(i)) = MCMV::IsMissing(values[i]) ? std::nan("") : values[i];
      }
      saved.append(py::make_tuple(variable.GetName().str(), array));
    } else {
      const auto values = data.StringColumn(c);
      saved.append(py::make_tuple(variable.GetName().str(), std::vector<std::string>(values.begin(), values.end())));
    }
  }
  return saved;
}

// What one call hands back: the document (rendered on request), the
// messages, the saved variables and whether a command failed.
class PyOutput {
 public:
  explicit PyOutput(std::unique_ptr<KVLPythonRun> run) : fpRun(std::move(run)) {}
  std::string Render(const std::string& format) const {
    const auto parsed = ParseOutputFormat(format);
    if (!parsed) throw KorvelError("Unknown output format '" + format + "'.");
    return fpRun->Render(*parsed);
  }
  py::list Messages() const {
    py::list out;
    for (const auto& entry : fpRun->Messages()) {
      out.append(py::make_tuple(std::string(MessageLevelKey(entry.fLevel)), entry.fText));
    }
    return out;
  }
  bool Failed() const { return fpRun->AnyFailed(); }
  int Commands() const { return fpRun->CommandCount(); }
  py::object Saved() const { return SavedColumns(*fpRun); }

 private:
  std::unique_ptr<KVLPythonRun> fpRun;
};

PyOutput Run(const std::string& syntax, const std::optional<std::string>& csvPath,
             const std::optional<std::string>& dictionaryPath, const std::optional<py::list>& columns,
             const std::string& dictionaryJson, int threads, const std::vector<std::string>& split,
             const std::string& weight) {
  std::unique_ptr<IndependentDataStore> data;
  KVLPythonRunSettings settings;
  if (csvPath) {
    {
      py::gil_scoped_release unlocked;
      data = DataFromFile(*csvPath, dictionaryPath.value_or(""));
    }
    settings.fvReservedFiles.push_back(*csvPath);
    if (dictionaryPath) settings.fvReservedFiles.push_back(*dictionaryPath);
  } else if (columns) {
    data = DataFromColumns(*columns, dictionaryJson);
  } else {
    throw KorvelError("No data: give a data frame or the path of a CSV file.");
  }
  auto run = std::make_unique<KVLPythonRun>(std::move(data));
  settings.fNThreads =
      threads > 0 ? threads : static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  settings.fvSplitVars = split;
  settings.fWeightVar = weight;
  settings.fTempDir = TempDir();
  if (const std::string problem = run->CheckSettings(settings); !problem.empty()) throw KorvelError(problem);
  if (!RunWatched(*run, syntax, settings)) throw py::error_already_set();
  return PyOutput(std::move(run));
}

} // namespace

PYBIND11_MODULE(_korvel, m) {
  m.doc() = "The KORVEL procedure's extension module; use the package korvel.";
  static py::exception<KorvelError> error(m, "Error", PyExc_Exception);
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const KorvelError& e) {
      PyErr_SetString(error.ptr(), e.what());
    } catch (const std::bad_alloc& e) {
      PyErr_SetString(PyExc_MemoryError, MemoryText(e).c_str());
    } catch (const py::error_already_set&) {
      throw;
    } catch (const py::builtin_exception&) {
      throw;
    } catch (const std::exception& e) {
      PyErr_SetString(error.ptr(), (std::string("Internal error: ") + e.what()).c_str());
    }
  });
  py::class_<PyOutput>(m, "Output")
      .def("render", &PyOutput::Render, py::arg("format"))
      .def("messages", &PyOutput::Messages)
      .def("failed", &PyOutput::Failed)
      .def("commands", &PyOutput::Commands)
      .def("saved", &PyOutput::Saved);
  m.def("run", &Run, py::arg("syntax"), py::kw_only(), py::arg("csv") = py::none(),
        py::arg("dictionary_path") = py::none(), py::arg("columns") = py::none(), py::arg("dictionary_json") = "",
        py::arg("threads") = 0, py::arg("split") = std::vector<std::string>{}, py::arg("weight") = "");
  m.attr("version") = KORVEL_VERSION;
}
