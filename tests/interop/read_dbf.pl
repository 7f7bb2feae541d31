# Prints a dBASE table as Perl's XBase module reads it: a line with the
# field names, types and lengths, then one line per record: the deletion
# flag (0 or 1) and the field values, separated by tabs.
use strict;
use warnings;
use XBase;

my $table = XBase->new(name => $ARGV[0], ignorememo => 1) or die XBase->errstr;
print join(",", $table->field_names), "\t", join(",", $table->field_types), "\t",
  join(",", $table->field_lengths), "\n";
for my $i (0 .. $table->last_record) {
  my @record = $table->get_record($i);
  die $table->errstr unless @record;
  print join("\t", map { defined $_ ? $_ : "" } @record), "\n";
}
$table->close;
