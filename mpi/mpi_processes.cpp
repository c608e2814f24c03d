// The MPI build: the ranks of the run share its rows; rank 0 gathers every
// result, rank by rank, and alone writes.
#include <fcntl.h>
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "processes.hpp"

namespace programs {

namespace {

constexpr int size_tag = 1, bytes_tag = 2;
// MPI counts are ints: long results go in pieces of at most 1 GiB.
constexpr std::uint64_t piece = std::uint64_t{1} << 30;

void send_to_rank0(const std::string& bytes) {
  const std::uint64_t size = bytes.size();
  MPI_Send(&size, 1, MPI_UINT64_T, 0, size_tag, MPI_COMM_WORLD);
  for (std::uint64_t at = 0; at < size; at += piece) {
    const auto n = static_cast<int>(std::min(piece, size - at));
    MPI_Send(bytes.data() + at, n, MPI_BYTE, 0, bytes_tag, MPI_COMM_WORLD);
  }
}

std::string receive_from_rank(int rank) {
  std::uint64_t size = 0;
  MPI_Recv(&size, 1, MPI_UINT64_T, rank, size_tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  std::string bytes(size, '\0');
  for (std::uint64_t at = 0; at < size; at += piece) {
    const auto n = static_cast<int>(std::min(piece, size - at));
    MPI_Recv(bytes.data() + at, n, MPI_BYTE, rank, bytes_tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  }
  return bytes;
}

// A rank after the first writes nowhere: the first one's console is the run's.
void silence() {
  const int null = ::open("/dev/null", O_WRONLY);
  if (null < 0) return;
  ::dup2(null, 1);
  ::dup2(null, 2);
  ::close(null);
}

}  // namespace

Processes::Processes(int& argc, char**& argv) {
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &link_.share.part);
  MPI_Comm_size(MPI_COMM_WORLD, &link_.share.parts);
  if (link_.share.part > 0) silence();
  link_.send_to_first = send_to_rank0;
  link_.receive_from = receive_from_rank;
}

Processes::~Processes() { MPI_Finalize(); }

}  // namespace programs
