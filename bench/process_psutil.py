#!/usr/bin/python3
"""The same work as process_bench's BM_SampleAllProcesses, done with psutil, for comparison.

Enumerates every process with id, name and memory, starts its CPU measurement, reads CPU use and resident
memory again without the 0.1 s wait in between, sorts by CPU use and builds the entries. Prints the mean
time of one round. Needs python3-psutil; not part of the build.
"""
import time

import psutil


def collect():
    started = []
    for proc in psutil.process_iter(["pid", "name", "memory_info"]):
        try:
            proc.cpu_percent(None)
            started.append(proc)
        except (psutil.NoSuchProcess, psutil.AccessDenied):
            pass
    entries = []
    for proc in started:
        try:
            cpu = proc.cpu_percent(None)
            memory = proc.memory_info().rss
            entries.append({"name": proc.info["name"], "pid": proc.info["pid"], "cpu": f"{cpu or 0:.1f}",
                            "memory": round(memory / 1048576), "status": "Normal"})
        except (psutil.NoSuchProcess, psutil.AccessDenied):
            pass
    entries.sort(key=lambda e: float(e["cpu"]), reverse=True)
    return entries


def main():
    collect()  # warm-up
    rounds = 50
    begin, begin_cpu = time.perf_counter(), time.process_time()
    for _ in range(rounds):
        count = len(collect())
    elapsed = (time.perf_counter() - begin) / rounds
    cpu = (time.process_time() - begin_cpu) / rounds
    print(f"psutil: {elapsed * 1000:.2f} ms wall, {cpu * 1000:.2f} ms CPU per round for {count} processes")


if __name__ == "__main__":
    main()
