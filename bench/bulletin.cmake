# The bulletin from 10 and from 1,000,000 drop records (docs/performance-bulletin.md).
tal_bench(bulletin_bench LIBS tal_bulletin tal_config tal_dbase tal_files)
