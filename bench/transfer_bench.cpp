// The transfer of one day file of 10 000 receipts with 10 positions each into the SQLite journal
// and, when a server is named, into PostgreSQL: positions per second.
//
// SQLite: the best of three runs, each from a fresh day file into a fresh journal. PostgreSQL:
// run by run in turn, ours (the transfer, from the day file) and its peer, COPY of the very rows
// that our first run wrote into a fresh database of the same schema, in the same batches of
// receipts with their positions, one transaction and commit each, the server's durability as it
// is configured for both; the ratio of each pair's times, and their median.
//
//   bench_transfer [POSTGRES-CONNINFO]   (the connection names a server; a database
//                                         vonrumo_bench is created on it afresh for every run)
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/day_file_bytes.h"
#include "bench/sync_wait.h"
#include "config/path_settings.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "platform/files.h"
#include "toolkit/screen.h"
#include "transfer/day_transfer.h"
#include "transfer/transfer_settings.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::journal;
using namespace kasse::vonrumo;

namespace {

constexpr int receipts = 10000, positions_per_receipt = 10;
constexpr long all_positions = static_cast<long>(receipts) * positions_per_receipt;

// The day file: the articles 1000 to 1009 in every receipt.
std::vector<unsigned char> day_file_bytes() {
  return kasse::bench::day_file_bytes(receipts, positions_per_receipt, [](long number) {
    return std::to_string(1000 + number % positions_per_receipt);
  });
}

bool fresh_postgres(const std::string& server, std::string& connection) {
  PGconn* admin = PQconnectdb((server + " dbname=postgres").c_str());
  PQsetNoticeProcessor(
      admin, [](void*, const char*) {}, nullptr);
  bool ok = PQstatus(admin) == CONNECTION_OK;
  for (const char* sql :
       {"DROP DATABASE IF EXISTS vonrumo_bench WITH (FORCE)", "CREATE DATABASE vonrumo_bench"}) {
    if (!ok) break;
    PGresult* result = PQexec(admin, sql);
    ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
  }
  if (!ok) std::fprintf(stderr, "PostgreSQL: %s", PQerrorMessage(admin));
  PQfinish(admin);
  connection = server + " dbname=vonrumo_bench";
  return ok;
}

// One run: seconds, or a negative value when the transfer failed. `connection` gets the
// database's connection text (empty for SQLite).
double run(const std::vector<unsigned char>& bytes, const std::string& server,
           std::string& connection) {
  // The journal of the run before, when there is one.
  for (const char* name :
       {"C:/DATEN/JOURNAL.DB", "C:/DATEN/JOURNAL.DB-wal", "C:/DATEN/JOURNAL.DB-shm"})
    static_cast<void>(dos_remove_file(name));
  connection.clear();
  if (!server.empty() && !fresh_postgres(server, connection)) return -1;
  std::snprintf(transfer_settings.connection, sizeof transfer_settings.connection, "%s",
                connection.c_str());
  {
    DosFile file;
    if (!file.open("C:/DATEN/T_050391.DAT", FileMode::create_binary) ||
        !file.write(bytes.data(), bytes.size()) || !file.flush_to_device())
      return -1;
  }
  Journal journal;
  // A fresh server database gets its schema by the owner's step first, as a chain's does.
  kasse::Status opened = open_transfer_journal(journal, JournalUse::owner);
  if (opened.ok()) opened = open_transfer_journal(journal);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.text().c_str());
    return -1;
  }
  TransferCounts counts;
  auto start = std::chrono::steady_clock::now();
  kasse::Status result = transfer_day_file(journal, "T_050391.DAT", counts, nullptr);
  auto end = std::chrono::steady_clock::now();
  if (!result.ok() || counts.positions != all_positions) {
    std::fprintf(stderr, "%s\n", result.text().c_str());
    return -1;
  }
  return std::chrono::duration<double>(end - start).count();
}

void measure_sqlite(const std::vector<unsigned char>& bytes) {
  double best = -1;
  for (int k = 0; k < 3; ++k) {
    std::string connection;
    double seconds = run(bytes, "", connection);
    if (seconds < 0) {
      std::printf("SQLite: failed\n");
      return;
    }
    if (best < 0 || seconds < best) best = seconds;
  }
  std::printf("SQLite: %ld positions in %.3f s = %.0f positions/s\n", all_positions, best,
              all_positions / best);
}

// A statement of the benchmark's own on a connection; false with the reason printed.
bool exec(PGconn* connection, const char* sql, ExecStatusType expected = PGRES_COMMAND_OK) {
  PGresult* result = PQexec(connection, sql);
  bool ok = PQresultStatus(result) == expected;
  if (!ok) std::fprintf(stderr, "PostgreSQL: %s", PQerrorMessage(connection));
  PQclear(result);
  return ok;
}

// The rows of one batch of receipts as COPY text: the receipt rows and their position rows.
struct CopyBatch {
  std::string receipts, positions;
};

// Appends the rows of a COPY ... TO STDOUT to the batch of each row's receipt (its second
// column is the receipt's sequence number, 1, 2, ...).
bool copy_out(PGconn* connection, const char* sql, std::string CopyBatch::*rows,
              std::vector<CopyBatch>& batches) {
  if (!exec(connection, sql, PGRES_COPY_OUT)) return false;
  char* line = nullptr;
  int length;
  while ((length = PQgetCopyData(connection, &line, 0)) > 0) {
    const char* sequence = std::strchr(line, '\t');
    long number = sequence != nullptr ? std::strtol(sequence + 1, nullptr, 10) : 0;
    std::size_t batch = static_cast<std::size_t>(number - 1) / transfer_batch_receipts;
    if (number < 1 || batch >= batches.size()) {
      PQfreemem(line);
      return false;
    }
    (batches[batch].*rows).append(line, static_cast<std::size_t>(length));
    PQfreemem(line);
  }
  PGresult* result = PQgetResult(connection);
  bool ok = length == -1 && PQresultStatus(result) == PGRES_COMMAND_OK;
  PQclear(result);
  return ok;
}

// The rows that a transfer wrote into the database, by batches of the transfer.
bool read_rows(const std::string& connection, std::vector<CopyBatch>& batches) {
  batches.assign((receipts + transfer_batch_receipts - 1) / transfer_batch_receipts, {});
  PGconn* database = PQconnectdb(connection.c_str());
  bool ok = PQstatus(database) == CONNECTION_OK &&
            copy_out(database, "COPY journal_receipt TO STDOUT", &CopyBatch::receipts, batches) &&
            copy_out(database, "COPY journal_position TO STDOUT", &CopyBatch::positions, batches);
  PQfinish(database);
  return ok;
}

bool copy_in(PGconn* connection, const char* sql, const std::string& rows) {
  if (!exec(connection, sql, PGRES_COPY_IN)) return false;
  bool ok = PQputCopyData(connection, rows.data(), static_cast<int>(rows.size())) == 1 &&
            PQputCopyEnd(connection, nullptr) == 1;
  PGresult* result = PQgetResult(connection);
  ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
  if (!ok) std::fprintf(stderr, "PostgreSQL: %s", PQerrorMessage(connection));
  PQclear(result);
  return ok;
}

// The peer's run: the rows by COPY into a fresh database whose schema the owner's step made,
// without its foreign key from the positions to their receipts when `checked` is false.
// Seconds from the first batch's start to the last one's commit, or negative on a failure.
double run_copy(const std::string& server, const std::vector<CopyBatch>& batches, bool checked) {
  std::string connection;
  if (!fresh_postgres(server, connection)) return -1;
  std::snprintf(transfer_settings.connection, sizeof transfer_settings.connection, "%s",
                connection.c_str());
  {
    Journal journal;
    if (kasse::Status opened = open_transfer_journal(journal, JournalUse::owner); !opened.ok()) {
      std::fprintf(stderr, "%s\n", opened.text().c_str());
      return -1;
    }
  }
  PGconn* database = PQconnectdb(connection.c_str());
  bool ok = PQstatus(database) == CONNECTION_OK;
  if (ok && !checked)
    ok = exec(database, "ALTER TABLE journal_position DROP CONSTRAINT"
                        " journal_position_shop_sequence_number_fkey");
  auto start = std::chrono::steady_clock::now();
  for (const CopyBatch& batch : batches) {
    ok = ok && exec(database, "BEGIN") &&
         copy_in(database, "COPY journal_receipt FROM STDIN", batch.receipts) &&
         copy_in(database, "COPY journal_position FROM STDIN", batch.positions) &&
         exec(database, "COMMIT");
  }
  auto end = std::chrono::steady_clock::now();
  PQfinish(database);
  return ok ? std::chrono::duration<double>(end - start).count() : -1;
}

// What the server makes durable at a commit, as it is configured.
std::string server_durability(const std::string& server) {
  PGconn* database = PQconnectdb((server + " dbname=postgres").c_str());
  std::string text;
  for (const char* setting : {"fsync", "synchronous_commit", "wal_sync_method"}) {
    PGresult* result = PQexec(database, (std::string("SHOW ") + setting).c_str());
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
      text += std::string(text.empty() ? "" : ", ") + setting + "=" + PQgetvalue(result, 0, 0);
    PQclear(result);
  }
  PQfinish(database);
  return text;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "0.97 to 1.14".
std::string spread(const std::vector<double>& values) {
  char text[40];
  std::snprintf(text, sizeof text, "%.2f to %.2f", *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
  return text;
}

// Positions per second of a run's seconds.
double rate(double seconds) { return all_positions / seconds; }

void measure_postgres(const std::vector<unsigned char>& bytes, const std::string& server) {
  constexpr int pairs = 5;
  std::printf("PostgreSQL (%s), in turn: ours, COPY, COPY without the foreign key\n",
              server_durability(server).c_str());
  std::vector<CopyBatch> batches;
  std::vector<double> ours, copy, unchecked, ratios, unchecked_ratios;
  for (int k = 0; k < pairs; ++k) {
    std::string connection;
    double seconds = run(bytes, server, connection);
    if (seconds < 0 || (batches.empty() && !read_rows(connection, batches))) {
      std::printf("PostgreSQL: failed\n");
      return;
    }
    double peer = run_copy(server, batches, true);
    double bare = run_copy(server, batches, false);
    if (peer < 0 || bare < 0) {
      std::printf("PostgreSQL COPY: failed\n");
      return;
    }
    ours.push_back(seconds);
    copy.push_back(peer);
    unchecked.push_back(bare);
    ratios.push_back(seconds / peer);
    unchecked_ratios.push_back(seconds / bare);
    std::printf("  run %d: ours %.3f s = %.0f/s, COPY %.3f s = %.0f/s (ratio %.2f), without the"
                " foreign key %.3f s = %.0f/s (ratio %.2f)\n",
                k + 1, seconds, rate(seconds), peer, rate(peer), seconds / peer, bare, rate(bare),
                seconds / bare);
  }
  std::printf("PostgreSQL: %ld positions, medians: ours %.0f positions/s, COPY %.0f, COPY without"
              " the foreign key %.0f\n",
              all_positions, rate(median(ours)), rate(median(copy)), rate(median(unchecked)));
  std::printf("PostgreSQL: ratio to COPY %.2f (%s), to COPY without the foreign key %.2f (%s)\n",
              median(ratios), spread(ratios).c_str(), median(unchecked_ratios),
              spread(unchecked_ratios).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  char directory[] = "/tmp/vonrumo-bench-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return 1;
  if (!dos_make_directory("C:/DATEN")) return 1;
  start_toolkit();
  std::snprintf(path_settings.data_directory, sizeof path_settings.data_directory, "C:/DATEN/");
  vat_table.rates[1] = 1400;
  vat_table.rates[2] = 700;
  shop_settings.decimal_places = 0;
  std::vector<unsigned char> bytes = day_file_bytes();
  // The device's wait, which the syncs of both journals and of the day file are made of.
  double wait_before = sync_wait_micros(directory);
  measure_sqlite(bytes);
  if (argc > 1) measure_postgres(bytes, argv[1]);
  std::printf("sync_wait (one write of a byte and its sync here): %.0f us before, %.0f us after\n",
              wait_before, sync_wait_micros(directory));
  for (const char* name : {"T_050391.DAT", "JOURNAL.DB", "JOURNAL.DB-wal", "JOURNAL.DB-shm"})
    static_cast<void>(dos_remove_file((std::string("C:/DATEN/") + name).c_str()));  // cleaning up
  rmdir("DATEN");
  if (chdir("/") != 0) return 1;
  rmdir(directory);
  return 0;
}
