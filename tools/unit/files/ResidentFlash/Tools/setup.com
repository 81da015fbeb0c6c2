MZ stand-in program of the simulated unit
