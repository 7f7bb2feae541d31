# Writes a drop table with Perl's XBase module: three callers, the second
# one deleted afterwards.
use strict;
use warnings;
use XBase;

my $table = XBase->create(
  name           => $ARGV[0],
  field_names    => ["USERNAME", "LASTDROP", "DROPCTR"],
  field_types    => ["C", "N", "C"],
  field_lengths  => [25, 5, 2],
  field_decimals => [0, 0, 0]) or die XBase->errstr;
$table->set_record(0, "PERL FIRST", 16500, "01") or die $table->errstr;
$table->set_record(1, "PERL SECOND", 7, "12") or die $table->errstr;
$table->set_record(2, "PERL THIRD CALLER NAMED X", 32000, "99") or die $table->errstr;
$table->delete_record(1) or die $table->errstr;
$table->close;
