/* Forced into gtb-probe.c of the Gaviota probing code in the Windows library,
   after gaviota_files.h. Every probe takes the code's table lock, which on
   Windows is a mutex object of the kernel: two system calls a probe, and under
   Wine two round trips to its server, which made a probe cost about 0.2 ms
   against a few microseconds on Linux. The probe code's lock calls are renamed
   to ours (gaviota_lock.cpp), which keep a std::mutex in the place of the
   lock's handle: taken without contention, it makes no system call. The code
   never takes the lock twice on one thread. sysport.c keeps its own functions,
   unused. */
#pragma once

#define mythread_mutex_init gaviota_lock_init
#define mythread_mutex_destroy gaviota_lock_destroy
#define mythread_mutex_lock gaviota_lock_enter
#define mythread_mutex_unlock gaviota_lock_leave
