// The ids of the platform tests' resources, shared by the script and the tests.
#define IDS_FIRST 0
#define IDS_TITLE 103
#define IDS_CLASS 109
#define IDS_FAR 4000
#define IDI_FOUR 7
#define IDR_BLOB 300
